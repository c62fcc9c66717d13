#!/usr/bin/env python3
"""The demo walked end to end, as scripts/run walks it without a display.

The bank of scripts/demo_bank.py is served by the tests' local server (VARNEX_TEST_SERVER)
from its own folder; a fresh demo machine trusts it. The screenshot tool walks the program
twice on that machine: the first walk installs and configures everything, the second finds
it all present. Checked afterwards: the screens of each walk, the registry and certificate
stores of the machine, the addresses the browser was asked to open and the log's key lines.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BANK_FOLDER = "demo-e2e"
UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
GOST_PROVIDER = "Crypto-Pro GOST R 34.10-2012 Cryptographic Service Provider"
OPENED = ("drive_c/users/Иван Петров/AppData/Local/Yandex/YandexBrowser/Application/"
          "opened.txt")

options = None  # the command line: --tools, --screenshot, --generator


class Machine:
    """The demo machine, its bank and the tools that look into it."""

    def __init__(self, folder):
        self.folder = folder
        self.environment = dict(os.environ, VARNEX_MACHINE=folder)
        self.state = os.environ["VARNEX_TEST_SERVER"]
        generator = [sys.executable, options.generator]
        subprocess.run(generator + ["machine", "--tools", options.tools, "--machine", folder], check=True)
        settings = subprocess.run(
            generator + ["bank", "--tools", options.tools, "--state", self.state, "--machine",
                         folder, "--folder", BANK_FOLDER],
            check=True, capture_output=True, text=True).stdout
        for line in settings.splitlines():
            name, _, value = line.partition("=")
            self.environment[name] = value
        self.environment["QT_QPA_PLATFORM"] = "offscreen"

    def tool(self, name, *arguments):
        """A tool's output; the tool must succeed."""
        run = subprocess.run([os.path.join(options.tools, name), *arguments],
                             env=self.environment, capture_output=True, text=True)
        if run.returncode != 0:
            raise AssertionError(f"{name} {' '.join(arguments)}: {run.stderr}")
        return run.stdout

    def value(self, key, name):
        """The type and data of a registry value as varnex-reg query shows them."""
        for line in self.tool("varnex-reg", "query", key, "/v", name).splitlines():
            fields = line.strip().split("    ")
            if len(fields) == 3 and fields[0] == name:
                return fields[1], fields[2]
        raise AssertionError(f"no value {name} in {key}")

    def uninstall_entries(self):
        """(DisplayName, DisplayVersion) of each entry of the machine's uninstall list."""
        entries = []
        for block in self.tool("varnex-reg", "query", UNINSTALL, "/s").split("\n\n"):
            values = dict((fields[0], fields[2]) for fields in
                          (line.strip().split("    ") for line in block.splitlines()[1:])
                          if len(fields) == 3)
            entries.append((values.get("DisplayName"), values.get("DisplayVersion")))
        return entries

    def walk(self, screens):
        """The tool's lines of one walk; the walk must end well."""
        run = subprocess.run([options.screenshot, screens], env=self.environment,
                             capture_output=True, text=True, timeout=400)
        if run.returncode != 0:
            raise AssertionError(f"the walk failed: {run.stderr}\n{run.stdout}")
        return run.stdout.splitlines()

    def bank_file(self, name):
        return os.path.join(self.state, "files", BANK_FOLDER, name)


def labels(lines):
    """Each screen's label, the text before ": "."""
    return [line.partition(": ")[0] for line in lines if not line.startswith("log: ")]


def log_of(lines):
    found = [line[len("log: "):] for line in lines if line.startswith("log: ")]
    if len(found) != 1:
        raise AssertionError(f"not one log line in {lines}")
    with open(found[0], encoding="utf-8") as file:
        return found[0], file.read()


class DemoWalk(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="varnex-demo-walk-")
        cls.machine = Machine(os.path.join(cls.work, "machine"))
        with open(cls.machine.bank_file("config.json"), encoding="utf-8") as file:
            cls.configuration = json.load(file)
        cls.first = cls.machine.walk(os.path.join(cls.work, "first"))
        cls.second = cls.machine.walk(os.path.join(cls.work, "second"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def package(self, tag):
        return next(entry for entry in self.configuration["installationPackages"]
                    if entry["packageTag"] == tag)

    def test_first_walk_configures_everything_and_reaches_the_final_screen(self):
        self.assertEqual(labels(self.first),
                         ["welcome", "check ProgramsMissing", "configure", "software-list",
                          "registration-form", "configuring", "configured Succeeded",
                          "extension", "installing", "final"])

    def test_second_walk_finds_everything_present(self):
        self.assertEqual(labels(self.second),
                         ["welcome", "check AllInstalled", "extension", "installing", "final"])

    def test_installers_registered_what_they_installed(self):
        entries = self.machine.uninstall_entries()
        for tag in ("CryptoProCSP", "CryptoProCadesPlugin", "TrustPlugin", "RutokenDrivers"):
            with self.subTest(tag):
                package = self.package(tag)
                self.assertIn((package["displayName"], package["version"]), entries)
                drive_c = os.path.join(self.machine.folder, "drive_c", "Program Files")
                folder = package["existingCheckPath"].replace("\\", "/")
                self.assertTrue(
                    os.path.isdir(os.path.join(drive_c, folder))
                    or os.path.isdir(os.path.join(drive_c + " (x86)", folder)), folder)

    def test_crypto_provider_is_registered_and_configured(self):
        provider = f"HKLM\\SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\{GOST_PROVIDER}"
        self.assertEqual(self.machine.value(provider, "Type"), ("REG_DWORD", "0x50"))
        parameters = ("HKLM\\SOFTWARE\\WOW6432Node\\Crypto Pro\\Cryptography\\CurrentVersion"
                      "\\Parameters")
        self.assertEqual(self.machine.value(parameters, "CertStoreParamsSupported"),
                         ("REG_DWORD", "0x1"))

    def test_cades_plugin_trusts_the_bank_sites(self):
        kind, data = self.machine.value("HKCU\\Software\\Crypto Pro\\CAdESplugin", "TrustedSites")
        self.assertEqual(kind, "REG_MULTI_SZ")
        sites = self.package("CryptoProCadesPlugin")["additionally"]["trustedSites"]
        self.assertEqual(sorted(data.split("\\0")), sorted(sites))

    def test_bank_roots_are_in_the_machine_root_store(self):
        listed = self.machine.tool("varnex-cert", "list", "HKLM", "Root")
        for url in self.configuration["machineRootCertsToAdd"]:
            name = url.rsplit("/", 1)[1]
            with self.subTest(name), open(self.machine.bank_file(name), "rb") as file:
                thumbprint = hashlib.sha1(file.read()).hexdigest().upper()
                self.assertRegex(listed, rf"(?m)^{thumbprint}  Корневой УЦ Банка Мелвар")

    def test_browser_was_asked_to_open_the_extension_page_once_a_walk(self):
        with open(os.path.join(self.machine.folder, OPENED), encoding="utf-8") as file:
            opened = file.read().splitlines()
        extension = [address for address in opened
                     if address.startswith(self.configuration["browserCheckUrl"])]
        self.assertEqual(len(extension), 2, opened)

    def test_log_has_the_key_lines(self):
        _, text = log_of(self.first)
        expected = [
            r"OnCryptoProRequest:",
            r"OnCryptoProResponse:\nHttpCode: 200",
            *(rf"Installing: \"{re.escape(self.full_name(tag))}\": successful"
              for tag in ("CryptoProCSP", "CryptoProCadesPlugin", "TrustPlugin",
                          "RutokenDrivers")),
            r"CryptoProEnableCertStoreParam: .*setted to 1",
            r"CryptoProPlugAddTrustedSites: .*setted to",
            r"InstallRootCerts: successful",
        ]
        for pattern in expected:
            with self.subTest(pattern):
                self.assertRegex(text, pattern)
        self.assertNotIn("[ERROR]", text)

    def full_name(self, tag):
        package = self.package(tag)
        return f"{package['displayName']} {package['version']}"


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--generator", required=True)
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
