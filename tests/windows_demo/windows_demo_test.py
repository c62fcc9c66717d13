#!/usr/bin/env python3
"""The demo bank and machine for Windows (scripts/demo_bank.py --windows), under Wine.

A fresh Wine prefix of the test's own becomes the demo machine; the bank is written into
the tests' server (VARNEX_TEST_SERVER) from its own folder. Checked: every installer is
signed by the bank's publisher over its whole content; each package installs under Wine
through the wizard's own Installing (downloaded, held, its signature checked by
WinVerifyTrust, an executable run with its flags, a Windows Installer package handed to
MsiInstallProductW with its flags and no user interface; the crypto provider, which comes
through the vendor's exchange, a Qt piece, only run with its flags), after which the
wizard's detection finds it, where it found nothing before, and the registry and the
program-files folders hold what the package installs; the machine's default browser is
Yandex Browser and records the address the wizard opens in it.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

BANK_FOLDER = "demo-windows"
UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
GOST_PROVIDER = "Crypto-Pro GOST R 34.10-2012 Cryptographic Service Provider"
WINE_RUN = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "scripts",
                        "wine-run")

options = None  # the command line: --programs, --probe, --generator, --prefix


def wine(*arguments):
    """A Windows program's run in the test's prefix: its exit code and output, as text."""
    run = subprocess.run([WINE_RUN, options.prefix, *arguments], capture_output=True,
                         timeout=300)
    if run.returncode == 125:
        raise RuntimeError(f"Wine itself failed: {run.stderr.decode(errors='replace')}")
    # The probe writes UTF-8; Wine's own console programs write the OEM code page.
    encoding = "utf-8" if arguments[0] == options.probe else "cp866"
    return run.returncode, run.stdout.decode(encoding, errors="replace")


def probe(*arguments):
    """The probe's outcome line and its log lines."""
    code, output = wine(options.probe, *arguments)
    if code != 0:
        raise AssertionError(f"demo_probe {' '.join(arguments)}: exit code {code}: {output}")
    outcome, *lines = output.splitlines()
    return outcome, lines


def registry_values(key):
    """The values of a key, as regedit exports them (Unicode, unlike reg.exe's output to a
    pipe): name -> text for a REG_SZ, number for a REG_DWORD; None without the key."""
    hives = {"HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER"}
    hive, _, path = key.partition("\\")
    full = hives[hive] + "\\" + path
    exported = "C:\\windows\\temp\\varnex-demo-test.reg"
    host = os.path.join(options.prefix, "drive_c", "windows", "temp", "varnex-demo-test.reg")
    if os.path.exists(host):
        os.remove(host)
    wine("regedit", "/E", exported, full)
    if not os.path.exists(host):
        return None
    with open(host, encoding="utf-16") as file:
        # Long values go on over lines that end in a backslash.
        sections = re.sub(r"\\\n\s*", "", file.read()).split("\n\n")
    values = {}
    for section in sections:
        header, *lines = section.strip().splitlines() or [""]
        if header == f"[{full}]":
            for line in lines:
                name, _, data = line.partition("=")
                values[unquoted(name)] = value_of(data)
    return values


def value_of(data):
    """A value of a .reg file: a REG_DWORD as its number, a REG_SZ as its text, any other
    type as it is written."""
    if data.startswith("dword:"):
        return int(data[len("dword:"):], 16)
    return unquoted(data) if data.startswith('"') else data


def unquoted(text):
    return text[1:-1].replace('\\"', '"').replace("\\\\", "\\")


class WindowsDemo(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.path.exists(options.prefix):
            shutil.rmtree(options.prefix)
        generator = [sys.executable, options.generator]
        subprocess.run(generator + ["machine", "--wine-prefix", options.prefix, "--programs",
                                    options.programs], check=True)
        cls.state = os.environ["VARNEX_TEST_SERVER"]
        bank = subprocess.run(generator + ["bank", "--windows", "--programs", options.programs,
                                           "--state", cls.state, "--folder", BANK_FOLDER],
                              check=True, capture_output=True, text=True)
        cls.settings = dict(line.partition("=")[::2] for line in bank.stdout.splitlines())
        cls.trust_note = bank.stderr
        cls.folder = os.path.join(cls.state, "files", BANK_FOLDER)
        with open(os.path.join(cls.folder, "config.json"), encoding="utf-8") as file:
            cls.configuration = json.load(file)
        cls.publisher = os.path.join(cls.state, BANK_FOLDER + "-publisher")
        with open(os.path.join(cls.state, "http_port")) as file:
            cls.http_origin = f"http://127.0.0.1:{file.read().strip()}"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(options.prefix, ignore_errors=True)

    def packages(self):
        return self.configuration["installationPackages"]

    def installer(self, package):
        return os.path.join(self.folder, package["installerName"])

    def test_bank_names_the_five_packages_and_where_each_comes_from(self):
        self.assertEqual([(p["packageTag"], os.path.splitext(p["installerName"])[1])
                          for p in self.packages()],
                         [("CryptoProCSP", ".exe"), ("CryptoProCadesPlugin", ".msi"),
                          ("TrustPlugin", ".exe"), ("RutokenDrivers", ".msi"),
                          ("RutokenPlugin", ".msi")])
        csp = self.packages()[0]
        self.assertEqual(csp["httpRequest"]["url"], self.settings["VARNEX_VENDOR_SERVICE_URL"])
        self.assertNotIn("directUrl", csp)
        for package in self.packages()[1:]:
            self.assertEqual(package["directUrl"], self.settings["VARNEX_CONFIG_URL"].replace(
                "config.json", package["installerName"]))
        self.assertIn(os.path.join(self.state, "ca.pem"), self.trust_note)

    def test_every_installer_is_signed_over_its_whole_content(self):
        root = os.path.join(self.publisher, "root.pem")
        for package in self.packages():
            with self.subTest(package["installerName"]):
                verify = subprocess.run(["osslsigncode", "verify", "-CAfile", root, "-in",
                                         self.installer(package)], capture_output=True, text=True)
                self.assertEqual(verify.returncode, 0, verify.stdout + verify.stderr)
        # The manifest appended to an executable is part of what was signed.
        with open(self.installer(self.packages()[0]), "rb") as file:
            content = bytearray(file.read())
        content[content.index("КриптоПро CSP".encode()) + 1] ^= 0x01
        tampered = os.path.join(self.folder, "tampered.exe")
        with open(tampered, "wb") as file:
            file.write(content)
        try:
            verify = subprocess.run(["osslsigncode", "verify", "-CAfile", root, "-in", tampered],
                                    capture_output=True, text=True)
            self.assertNotEqual(verify.returncode, 0, verify.stdout)
        finally:
            os.remove(tampered)

    def test_packages_install_as_the_wizard_runs_them_and_are_then_found(self):
        def detect(package):
            return probe("detect", package["packageTag"], package["displayName"],
                         package["minimumRequiredVersion"], package["existingCheckPath"])

        for package in self.packages():
            with self.subTest(package["installerName"], step="before"):
                self.assertEqual(detect(package)[0], "status 5")
        for package in self.packages():
            with self.subTest(package["installerName"], step="install"):
                if package["packageTag"] == "CryptoProCSP":
                    # It comes from the vendor's exchange, a Qt piece: run as Installing runs it.
                    code, output = wine(self.installer(package),
                                        *package["installerFlags"].split())
                    self.assertEqual(code, 0, output)
                    continue
                # Over HTTP: Wine trusts no authority of the tests (tests/README.md's departures).
                outcome, lines = probe(
                    "install", package["packageTag"], package["displayName"], package["version"],
                    package["installerName"], package["installerFlags"],
                    f"{self.http_origin}/files/{BANK_FOLDER}/{package['installerName']}",
                    package["minimumRequiredVersion"], package["existingCheckPath"])
                self.assertEqual(outcome, "status 0", lines)
                self.assertIn(f'TRACE Installing: "{package["displayName"]} {package["version"]}"'
                              ": successful", lines)
        for package in self.packages():
            with self.subTest(package["installerName"], step="after"):
                outcome, lines = detect(package)
                self.assertEqual(outcome, "status 0", lines)
                self.assertIn(f'TRACE Detection: found "{package["displayName"]} '
                              f'{package["version"]}"', lines)

        entries = {
            "CryptoProCSP": UNINSTALL + "\\{5B1E2A70-0D4E-4C38-9A4B-CB6C0C6D8E01}",
            "TrustPlugin": UNINSTALL + "\\MelvarTrustPlugin",
            "RutokenDrivers": UNINSTALL + "\\{A8B1C2D3-4E5F-4A6B-9C7D-8E9F0A1B2C3D}",
            "RutokenPlugin": UNINSTALL + "\\{C7D8E9F0-1A2B-4C3D-8E4F-5A6B7C8D9E0F}",
            # A 32-bit product is listed in the 32-bit view.
            "CryptoProCadesPlugin": UNINSTALL.replace("SOFTWARE", "SOFTWARE\\WOW6432Node") +
                                    "\\{0B4E4BA1-3F5C-4E3D-8D4B-6E0B1C8C2A12}",
        }
        publishers = {"CryptoProCSP": "Компания КРИПТО-ПРО",
                      "CryptoProCadesPlugin": "Компания КРИПТО-ПРО",
                      "TrustPlugin": "АО «Банк Мелвар»", "RutokenDrivers": 'Компания "Актив"',
                      "RutokenPlugin": 'Компания "Актив"'}
        for package in self.packages():
            tag = package["packageTag"]
            with self.subTest(tag, step="uninstall entry"):
                values = registry_values(entries[tag]) or {}
                self.assertEqual(values.get("DisplayName"), package["displayName"])
                self.assertEqual(values.get("DisplayVersion"), package["version"])
                self.assertEqual(values.get("Publisher"), publishers[tag])
            with self.subTest(tag, step="folder"):
                x86 = tag == "CryptoProCadesPlugin"
                folder = os.path.join(options.prefix, "drive_c",
                                      "Program Files (x86)" if x86 else "Program Files",
                                      *package["existingCheckPath"].split("\\"))
                with open(os.path.join(folder, "installed.txt")) as file:
                    self.assertEqual(file.read(), tag + "\n")

        provider = registry_values(
            f"HKLM\\SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\{GOST_PROVIDER}")
        self.assertEqual(provider, {"Type": 80})
        types = registry_values(
            "HKLM\\SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type 080")
        self.assertEqual(types, {"Name": GOST_PROVIDER})
        self.assertEqual(registry_values("HKLM\\SOFTWARE\\WOW6432Node\\Crypto Pro\\Cryptography"
                                         "\\CurrentVersion\\Parameters"), {})

    def test_default_browser_is_yandex_and_records_what_it_opens(self):
        address = self.settings["VARNEX_CONFIG_URL"].replace("config.json", "extension.html")
        outcome, lines = probe("open", address)
        self.assertEqual(outcome, "opened 1", lines)
        self.assertIn('TRACE Varnex::Platform::WebBrowser::Default: Yandex', lines)
        self.assertIn('TRACE Varnex::Platform::WebBrowser::Version: found "Yandex 24.7.1.1120"',
                      lines)
        code, local = wine("cmd", "/c", "echo %LOCALAPPDATA%")
        record = os.path.join(options.prefix, "drive_c", *local.strip()[3:].split("\\"),
                              "Yandex", "YandexBrowser", "Application", "opened.txt")
        # The shell starts the browser and returns; its record comes a moment later.
        for _ in range(100):
            if os.path.exists(record):
                break
            time.sleep(0.1)
        with open(record, encoding="utf-8") as file:
            self.assertEqual(file.read(), address + "\n")
        choices = "HKCU\\Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations"
        for scheme in ("http", "https"):
            self.assertEqual(registry_values(f"{choices}\\{scheme}\\UserChoice"),
                             {"ProgId": "YandexHTML"})


def main():
    global options
    parser = argparse.ArgumentParser()
    parser.add_argument("--programs", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--prefix", required=True)
    options, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
