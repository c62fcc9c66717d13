#!/usr/bin/env python3
"""The demo: a bank served by the local web server and a fresh demo machine.

    demo_bank.py machine --tools DIR --machine MACHINE
        makes MACHINE a fresh simulated demo machine: Windows 10, the user "Иван Петров",
        Yandex Browser installed and the default browser, none of the bank's packages
    demo_bank.py bank --tools DIR --state STATE --machine MACHINE [--folder NAME]
        writes the bank into STATE/files/NAME (default "demo") of a running test server
        (tests/support/test_server.py): config.json naming the five packages, their signed
        installers, two root certificates and the extension and manual-configuration
        pages; makes MACHINE trust the server's authority and the installers' publisher;
        prints the settings that point the wizard at the bank, NAME=VALUE a line

DIR holds the simulated machine's tools (build/tools: varnex-reg, varnex-cert, varnex-sign).
Every installer records what it installs on the machine the way a real one would, so that
a second check finds everything present.

The same for Windows, walked under Wine:

    demo_bank.py machine --wine-prefix PREFIX --programs DIR
        installs the demo browser into the Wine prefix PREFIX (made and booted by
        scripts/wine-run when missing) as Yandex Browser, the default browser of its user
    demo_bank.py bank --windows --programs DIR --state STATE [--folder NAME] [--host NAME]
        the same bank with Windows installers: the demo installer with each executable
        package's manifest appended, Windows Installer packages made with wixl, all signed
        with osslsigncode by a test publisher; prints the settings, and on standard error
        the authority that whoever walks the wizard must make Wine trust

DIR holds the Windows cross-build's programs (build-windows/tools: varnex-demo-installer.exe,
varnex-demo-browser.exe).
"""

import argparse
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
import uuid
from xml.sax.saxutils import quoteattr

USER = "Иван Петров"
BROWSER_FOLDER = f"C:\\Users\\{USER}\\AppData\\Local\\Yandex\\YandexBrowser\\Application"
UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
GOST_PROVIDER = "Crypto-Pro GOST R 34.10-2012 Cryptographic Service Provider"
CSP_PARAMETERS = "HKLM\\SOFTWARE\\WOW6432Node\\Crypto Pro\\Cryptography\\CurrentVersion\\Parameters"
SCRIPTS = os.path.dirname(os.path.realpath(__file__))

# The browser's open command: it records every address it is asked to open.
BROWSER_SCRIPT = """#!/bin/sh
# Yandex Browser of the demo machine: records each address in opened.txt beside itself.
for address in "$@"; do
    printf '%s\\n' "$address" >> "$(dirname "$0")/opened.txt"
done
exit 0
"""

# One registry write: the key alone when value is None, its default value when value is
# None and data is given.
Registry = collections.namedtuple("Registry", "key value data kind",
                                  defaults=(None, None, "REG_SZ"))


class Tools:
    """The simulated machine's tools, run on one machine."""

    def __init__(self, folder, machine):
        self.folder = os.path.realpath(folder)
        self.environment = dict(os.environ, VARNEX_MACHINE=os.path.realpath(machine))

    def path(self, name):
        return os.path.join(self.folder, name)

    def run(self, name, *arguments):
        result = subprocess.run([self.path(name), *arguments], env=self.environment,
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"{name} {' '.join(arguments)} failed: {result.stderr.strip()}")

    def reg_add(self, key, value=None, data=None, kind="REG_SZ"):
        arguments = [key]
        if value is None:
            arguments += ["/ve"] if data is not None else []
        else:
            arguments += ["/v", value, "/t", kind]
        if data is not None:
            arguments += ["/d", data]
        self.run("varnex-reg", "add", *arguments, "/f")


def run(*command):
    """A host program that must succeed; its standard output."""
    result = subprocess.run(command, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed: "
                           f"{result.stderr.decode(errors='replace').strip()}")
    return result.stdout


def host_path(machine, windows_path):
    """Where a "C:\\..." path of the machine (a simulated one or a Wine prefix) lies on the
    host; "Users" is the folder the machine itself makes as "users" (Windows' names match
    whatever their case)."""
    assert windows_path[:3].upper() == "C:\\"
    names = windows_path[3:].split("\\")
    if names[0].lower() == "users":
        names[0] = "users"
    return os.path.join(machine, "drive_c", *names)


def browser_registry(folder):
    """Yandex Browser in `folder` for the current user, and the user's default browser."""
    client = "HKCU\\Software\\Clients\\StartMenuInternet\\Yandex"
    entry = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\YandexBrowser"
    choices = "HKCU\\Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations"
    return [Registry(client, None, "Yandex"),
            Registry(client + "\\shell\\open\\command", None, f'"{folder}\\browser.exe"'),
            Registry(entry, "DisplayName", "Yandex"),
            Registry(entry, "DisplayVersion", "24.7.1.1120"),
            Registry(entry, "Publisher", "ООО «ЯНДЕКС»"),
            Registry(entry, "InstallLocation", folder),
            *(Registry(f"{choices}\\{scheme}\\UserChoice", "ProgId", "YandexHTML")
              for scheme in ("http", "https"))]


def make_machine(tools, machine):
    if os.path.exists(machine):
        shutil.rmtree(machine)
    os.makedirs(machine)
    current = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"
    tools.reg_add(current, "ProductName", "Windows 10 Pro")
    tools.reg_add(current, "CurrentBuild", "19045")
    tools.reg_add(current, "CurrentMajorVersionNumber", "10", "REG_DWORD")
    tools.reg_add(current, "CurrentMinorVersionNumber", "0", "REG_DWORD")
    tools.reg_add("HKCU\\Volatile Environment", "USERNAME", USER)

    local = host_path(machine, BROWSER_FOLDER + "\\browser.exe")
    os.makedirs(os.path.dirname(local))
    with open(local, "w") as file:
        file.write(BROWSER_SCRIPT)
    os.chmod(local, 0o755)
    for write in browser_registry(BROWSER_FOLDER):
        tools.reg_add(*write)


class Wine:
    """A Wine prefix, reached through scripts/wine-run (a Russian locale, no display)."""

    def __init__(self, prefix):
        self.prefix = os.path.realpath(prefix)

    def run(self, *arguments):
        return run(os.path.join(SCRIPTS, "wine-run"), self.prefix, *arguments)

    def host_path(self, windows_path):
        return host_path(self.prefix, windows_path)


def reg_file(writes):
    """The writes, strings all, as regedit imports them: a .reg file of version 5, UTF-16
    with its mark."""
    hives = {"HKLM": "HKEY_LOCAL_MACHINE", "HKCU": "HKEY_CURRENT_USER"}
    lines = ["Windows Registry Editor Version 5.00"]
    for key in dict.fromkeys(write.key for write in writes):
        hive, _, path = key.partition("\\")
        lines += ["", f"[{hives[hive]}\\{path}]"]
        for write in (write for write in writes if write.key == key and write.data is not None):
            assert write.kind == "REG_SZ", write
            name = "@" if write.value is None else reg_text(write.value)
            lines.append(f"{name}={reg_text(write.data)}")
    return ("\ufeff" + "\r\n".join(lines) + "\r\n").encode("utf-16-le")


def reg_text(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# Windows' interface fonts, which a fresh prefix lacks: without them Qt's system font ("MS
# Shell Dlg 2") and the registration form's Segoe UI fall back to whatever Wine finds first
# on the host (here a mathematical font, whose lines are three times as high). The host's
# DejaVu Sans stands in for both; Wine's own Tahoma drops the left stems of letters at 16 px.
FONT_SUBSTITUTES = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes"
WINDOWS_INTERFACE_FONTS = ("MS Shell Dlg 2", "Segoe UI")


def make_wine_machine(wine, programs):
    """A Windows 10 with Windows' fonts, whose user has the demo browser as Yandex Browser,
    the default browser."""
    wine.run("--boot")
    wine.run("winecfg", "/v", "win10")
    for font in WINDOWS_INTERFACE_FONTS:
        wine.run("reg", "add", FONT_SUBSTITUTES, "/v", font, "/d", "DejaVu Sans", "/f")
    local = wine.run("cmd", "/c", "echo %LOCALAPPDATA%").decode("cp866").strip()
    folder = local + "\\Yandex\\YandexBrowser\\Application"
    os.makedirs(wine.host_path(folder), exist_ok=True)
    shutil.copyfile(os.path.join(programs, "varnex-demo-browser.exe"),
                    wine.host_path(folder + "\\browser.exe"))
    imported = "C:\\windows\\temp\\varnex-demo-machine.reg"
    with open(wine.host_path(imported), "wb") as file:
        file.write(reg_file(browser_registry(folder)))
    try:
        wine.run("regedit", "/S", imported)
    finally:
        os.remove(wine.host_path(imported))


# --- The bank's packages --------------------------------------------------------------------

def packages(server):
    """The five packages: the configuration's entry of each and what its installer does
    (the keys of INSTALLER_ONLY). A Windows Installer package's flags are its command line
    for MsiInstallProductW, properties only: the wizard switches the user interface off
    itself, and msiexec's switches such as /qn are no part of that command line (Wine
    refuses one with ERROR_INVALID_COMMAND_LINE)."""
    csp = {
        "packageTag": "CryptoProCSP", "displayName": "КриптоПро CSP", "version": "5.0.13000",
        "minimumRequiredVersion": "5.0.12000", "mandatoryDelivery": True,
        "installerName": "CSPSetup-5.0.13000.exe", "installerFlags": "-silent -noreboot -nodlg",
        "existingCheckPath": "Crypto Pro\\CSP", "downloadType": "http request",
        "httpRequest": {"method": "POST", "url": server.vendor("CSPSetup-5.0.13000.exe")},
        "additionally": {"productName": "КриптоПро CSP 5.0 R3"},
        "uninstallKey": "{5B1E2A70-0D4E-4C38-9A4B-CB6C0C6D8E01}",
        "publisher": "Компания КРИПТО-ПРО", "folder": "C:\\Program Files\\Crypto Pro\\CSP",
        "registry": [
            Registry("HKLM\\SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\"
                     + GOST_PROVIDER, "Type", "80", "REG_DWORD"),
            Registry("HKLM\\SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\Type 080",
                     "Name", GOST_PROVIDER),
            Registry(CSP_PARAMETERS),
        ],
    }
    cades = {
        "packageTag": "CryptoProCadesPlugin", "displayName": "КриптоПро ЭЦП Browser plug-in",
        "version": "2.0.15000", "minimumRequiredVersion": "2.0.14000", "mandatoryDelivery": True,
        "installerName": "cadesplugin.msi", "installerFlags": "REBOOT=ReallySuppress",
        "existingCheckPath": "Crypto Pro\\CAdES Browser Plug-in",
        "additionally": {"trustedSites": [server.https_origin, "https://*.melvar-bank.ru"]},
        "uninstallKey": "{0B4E4BA1-3F5C-4E3D-8D4B-6E0B1C8C2A12}",
        "publisher": "Компания КРИПТО-ПРО",
        "folder": "C:\\Program Files (x86)\\Crypto Pro\\CAdES Browser Plug-in",
    }
    trust = {
        "packageTag": "TrustPlugin", "displayName": "Мелвар Трастед Плагин", "version": "1.3.7",
        "minimumRequiredVersion": "1.3.0", "mandatoryDelivery": True,
        "installerName": "MelvarTrustPluginSetup.exe", "installerFlags": "/S",
        "existingCheckPath": "Melvar\\Trust Plugin",
        "uninstallKey": "MelvarTrustPlugin", "publisher": "АО «Банк Мелвар»",
        "folder": "C:\\Program Files\\Melvar\\Trust Plugin",
    }
    drivers = {
        "packageTag": "RutokenDrivers", "displayName": "Драйверы Рутокен", "version": "4.17.1.0",
        "minimumRequiredVersion": "4.15.0.0", "mandatoryDelivery": False,
        "installerName": "rtDrivers.x64.msi", "installerFlags": "REBOOT=ReallySuppress",
        "existingCheckPath": "Aktiv Co\\Rutoken Drivers",
        "uninstallKey": "{A8B1C2D3-4E5F-4A6B-9C7D-8E9F0A1B2C3D}", "publisher": "Компания \"Актив\"",
        "folder": "C:\\Program Files\\Aktiv Co\\Rutoken Drivers",
    }
    plugin = {
        "packageTag": "RutokenPlugin", "displayName": "Рутокен Плагин", "version": "4.8.3.0",
        "minimumRequiredVersion": "4.6.0.0", "mandatoryDelivery": False,
        "installerName": "RutokenPlugin.msi", "installerFlags": "REBOOT=ReallySuppress",
        "existingCheckPath": "Aktiv Co\\Rutoken Plugin",
        "uninstallKey": "{C7D8E9F0-1A2B-4C3D-8E4F-5A6B7C8D9E0F}", "publisher": "Компания \"Актив\"",
        "folder": "C:\\Program Files\\Aktiv Co\\Rutoken Plugin",
    }
    return [csp, cades, trust, drivers, plugin]


# Only what the configuration names; the rest describes the installer.
INSTALLER_ONLY = ("uninstallKey", "publisher", "folder", "registry")


def is_executable(package):
    return package["installerName"].endswith(".exe")


def uninstall_values(package):
    return [("DisplayName", package["displayName"]), ("DisplayVersion", package["version"]),
            ("Publisher", package["publisher"])]


def registry_writes(package):
    """What an executable installer writes: its uninstall entry, then its own keys."""
    key = f"{UNINSTALL}\\{package['uninstallKey']}"
    return ([Registry(key, name, value) for name, value in uninstall_values(package)] +
            package.get("registry", []))


class SimulatedInstallers:
    """Installers of the simulated machine: scripts and its own Windows Installer format,
    signed by varnex-sign; the machine trusts the server's authority and the publisher."""

    def __init__(self, tools):
        self.tools = tools

    def make_publisher(self, folder):
        self.tools.run("varnex-sign", "make-publisher", folder)

    def write(self, package, path):
        with open(path, "w") as file:
            file.write(self.script(package) if is_executable(package)
                       else self.windows_installer(package))

    def sign(self, path, publisher):
        self.tools.run("varnex-sign", path, "--cert", os.path.join(publisher, "publisher.pem"),
                       "--key", os.path.join(publisher, "publisher-key.pem"),
                       "--chain", os.path.join(publisher, "root.pem"))

    def trust(self, state, publisher):
        # As Windows trusts public authorities and publishers.
        self.tools.run("varnex-cert", "add", "HKLM", "Root", os.path.join(state, "ca.der"))
        self.tools.run("varnex-cert", "add", "HKLM", "Root", os.path.join(publisher, "root.der"))

    def script(self, package):
        """A script installer: it registers the package, then ends with its exit code."""
        folder = package["folder"]
        lines = ["#!/bin/sh",
                 f"# {package['displayName']} {package['version']}: the demo's installer",
                 'files="$VARNEX_MACHINE/drive_c/' + "/".join(folder[3:].split("\\")) + '"',
                 'mkdir -p "$files" && echo "' + package["packageTag"] +
                 '" > "$files/installed.txt"',
                 *(self.reg_line(*write) for write in registry_writes(package)),
                 'echo 0 >&"$VARNEX_EXIT_CODE_FD"', "exit 0", ""]
        return "\n".join(lines)

    def reg_line(self, key, value=None, data=None, kind="REG_SZ"):
        """A varnex-reg command of an installer script."""
        words = [self.tools.path("varnex-reg"), "add", key]
        if value is not None:
            words += ["/v", value, "/t", kind, "/d", data]
        return " ".join(shell_quoted(word) for word in words + ["/f"]) + " >/dev/null || exit 1"

    @staticmethod
    def windows_installer(package):
        """A Windows Installer package of the simulated machine."""
        values = " | ".join(f"{name}={value}" for name, value in uninstall_values(package))
        return "\n".join(["VARNEX-MSI 1", f"uninstall {package['uninstallKey']} | {values}",
                          f"file {package['folder']}\\installed.txt", "result 0", ""])


def shell_quoted(word):
    return "'" + word.replace("'", "'\\''") + "'"


class WindowsInstallers:
    """Installers for Windows: the demo installer with the package's manifest appended, and
    Windows Installer packages made by wixl; signed with Authenticode by osslsigncode."""

    def __init__(self, programs):
        self.installer = os.path.join(programs, "varnex-demo-installer.exe")
        if not os.path.isfile(self.installer):
            raise RuntimeError(f"no demo installer in {programs} (build-windows/tools)")

    @staticmethod
    def make_publisher(folder):
        """A test root and a code-signing publisher it issued: root.pem, root.der,
        publisher.pem, publisher-key.pem, and chain.pem, the publisher's and the root's
        certificates, which the signatures carry."""
        os.makedirs(folder)
        organisation = "/C=RU/O=АО Банк Мелвар"
        root, root_key = os.path.join(folder, "root.pem"), os.path.join(folder, "root-key.pem")
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-utf8", "-days", "3650",
            "-subj", organisation + "/CN=Тестовый корневой УЦ подписи кода",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign",
            "-keyout", root_key, "-out", root)
        run("openssl", "x509", "-in", root, "-outform", "DER",
            "-out", os.path.join(folder, "root.der"))
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-utf8", "-days", "3650",
            "-subj", organisation + "/CN=Банк Мелвар (тестовая подпись кода)",
            "-CA", root, "-CAkey", root_key,
            "-addext", "basicConstraints=critical,CA:FALSE",
            "-addext", "keyUsage=critical,digitalSignature",
            "-addext", "extendedKeyUsage=codeSigning",
            "-keyout", os.path.join(folder, "publisher-key.pem"),
            "-out", os.path.join(folder, "publisher.pem"))
        with open(os.path.join(folder, "chain.pem"), "w") as chain:
            for name in ("publisher.pem", "root.pem"):
                with open(os.path.join(folder, name)) as certificate:
                    chain.write(certificate.read())

    def write(self, package, path):
        if is_executable(package):
            with open(self.installer, "rb") as program, open(path, "wb") as file:
                file.write(program.read() + self.manifest(package).encode("utf-8"))
        else:
            self.windows_installer(package, path)

    @staticmethod
    def sign(path, publisher):
        """Signs in place, with the publisher's chain: Authenticode over the whole file, the
        manifest appended to an executable included."""
        signed = path + ".signed"
        run("osslsigncode", "sign", "-certs", os.path.join(publisher, "chain.pem"),
            "-key", os.path.join(publisher, "publisher-key.pem"), "-h", "sha256",
            "-in", path, "-out", signed)
        os.replace(signed, path)

    @staticmethod
    def trust(state, publisher):
        # Wine takes its trusted roots from the host's CA bundle as each process starts; the
        # bank cannot add to it.
        print("demo_bank.py bank: for the wizard to reach the bank over HTTPS under Wine, add "
              f"the server's authority {os.path.join(state, 'ca.pem')} (DER: "
              f"{os.path.join(state, 'ca.der')}) to the host's CA bundle (Debian: copy it to "
              "/usr/local/share/ca-certificates/varnex-demo.crt, run update-ca-certificates). "
              "The installers' publisher root, which Windows would have to trust and Wine does "
              f"not ask for, is {os.path.join(publisher, 'root.der')}.", file=sys.stderr)

    @staticmethod
    def manifest(package):
        """The demo installer's manifest (tools/demo_installer/manifest.h)."""
        lines = ["VARNEX-DEMO-INSTALLER 1",
                 f"# {package['displayName']} {package['version']}: the demo's installer"]
        for write in registry_writes(package):
            if write.value is None:
                lines.append(f"key\t{write.key}")
            else:
                step = "dword" if write.kind == "REG_DWORD" else "string"
                lines.append(f"{step}\t{write.key}\t{write.value}\t{write.data}")
        lines.append(f"file\t{package['folder']}\\installed.txt\t{package['packageTag']}")
        return "\n".join(lines) + "\n"

    @staticmethod
    def windows_installer(package, path):
        """A Windows Installer package whose product is the package: Windows Installer
        registers its uninstall entry under the product code (uninstallKey) with the display
        name, version and publisher. 32-bit when its folder is under "Program Files (x86)"."""
        program_files, *folders = package["folder"][3:].split("\\")
        x86 = program_files == "Program Files (x86)"
        code = package["uninstallKey"]

        def guid(purpose):
            return "{" + str(uuid.uuid5(uuid.UUID(code.strip("{}")), purpose)).upper() + "}"

        directories = "".join(f'<Directory Id="Folder{i}" Name={quoteattr(name)}>'
                              for i, name in enumerate(folders))
        wxs = f"""<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{code}" Name={quoteattr(package['displayName'])} Version="{package['version']}"
           Manufacturer={quoteattr(package['publisher'])} UpgradeCode="{guid('upgrade')}"
           Language="1049" Codepage="1251">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"
             Languages="1049" SummaryCodepage="1251"/>
    <Media Id="1" Cabinet="package.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="{'ProgramFilesFolder' if x86 else 'ProgramFiles64Folder'}">
        {directories}
          <Component Id="Installed" Guid="{guid('component')}" Win64="{'no' if x86 else 'yes'}">
            <File Id="Installed" Name="installed.txt" Source="installed.txt" KeyPath="yes"/>
          </Component>
        {'</Directory>' * len(folders)}
      </Directory>
    </Directory>
    <Feature Id="Complete" Level="1"><ComponentRef Id="Installed"/></Feature>
  </Product>
</Wix>
"""
        # wixl writes the database's strings in the code page of WINDOWS_LANGUAGE (else
        # Windows-1252, where Cyrillic is lost) and leaves the database's own code page
        # unset; msibuild then sets it, so that any Windows reads the strings.
        environment = dict(os.environ, WINDOWS_LANGUAGE="ru")
        with tempfile.TemporaryDirectory() as work:
            for name, text in (("package.wxs", wxs),
                               ("installed.txt", package["packageTag"] + "\n"),
                               ("_ForceCodepage.idt", "\r\n\r\n1251\t_ForceCodepage\r\n")):
                with open(os.path.join(work, name), "w", encoding="utf-8", newline="") as file:
                    file.write(text)
            for command in (["wixl", "-a", "x86" if x86 else "x64", "-o", path, "package.wxs"],
                            ["msibuild", path, "-i", "_ForceCodepage.idt"]):
                result = subprocess.run(command, cwd=work, env=environment, capture_output=True,
                                        text=True)
                if result.returncode != 0:
                    raise RuntimeError(f"{' '.join(command)} failed: {result.stderr.strip()}")


class Server:
    """The addresses of a running test server, for the bank in its folder `name`, by the
    host name `host` (its certificate names 127.0.0.1 and localhost)."""

    def __init__(self, state, name, host):
        self.name = name
        self.http_origin = f"http://{host}:{read(state, 'http_port')}"
        self.https_origin = f"https://{host}:{read(state, 'https_port')}"

    def url(self, file):
        return f"{self.https_origin}/files/{self.name}/{file}"

    def vendor(self, file):
        # In pieces, with pauses between them, as a distribution of tens of megabytes comes
        # over the Internet: the wizard shows the download's percentage as it goes.
        return (f"{self.https_origin}/vendor/download?file={self.name}/{file}"
                "&chunks=800,800,800&pause=500")


def read(state, name):
    with open(os.path.join(state, name)) as file:
        return file.read().strip()


def page(title, text):
    return ("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
            f"<title>{title}</title></head>\n<body><h1>{title}</h1><p>{text}</p></body></html>\n")


def make_roots(folder):
    """Two root certificates of the bank, DER, each a certification authority's (the wizard
    puts nothing else into a Root store); their file names."""
    names = []
    for file, subject in (("melvar-root-ca.der", "/C=RU/O=АО Банк Мелвар/CN=Корневой УЦ Банка Мелвар"),
                          ("melvar-root-ca-2024.der",
                           "/C=RU/O=АО Банк Мелвар/CN=Корневой УЦ Банка Мелвар 2024")):
        key = os.path.join(folder, file + ".key")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-utf8",
                        "-subj", subject, "-days", "3650", "-keyout", key, "-outform", "DER",
                        "-addext", "basicConstraints=critical,CA:TRUE",
                        "-out", os.path.join(folder, file)], check=True, capture_output=True)
        os.remove(key)  # the demo needs no key of the bank's
        names.append(file)
    return names


def make_bank(installers, state, name, host):
    server = Server(state, name, host)
    folder = os.path.join(state, "files", name)
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    publisher = os.path.join(state, name + "-publisher")
    if os.path.exists(publisher):
        shutil.rmtree(publisher)
    installers.make_publisher(publisher)

    entries = []
    for package in packages(server):
        path = os.path.join(folder, package["installerName"])
        installers.write(package, path)
        installers.sign(path, publisher)
        entry = {key: value for key, value in package.items() if key not in INSTALLER_ONLY}
        if "httpRequest" not in entry:
            entry["directUrl"] = server.url(package["installerName"])
        entries.append(entry)

    pages = {
        "extension.html": page("Расширение для подписи", "Установите расширение «Мелвар Подпись»."),
        "manual.html": page("Настройка вручную", "Как настроить компьютер без помощника."),
    }
    for file, text in pages.items():
        with open(os.path.join(folder, file), "w") as out:
            out.write(text)
    configuration = {
        "installationPackages": entries,
        "webBrowsers": [
            {"name": "Yandex", "minimumRequiredVersion": "23.0", "mainBrowser": True,
             "directDownloadUrl": "https://browser.yandex.ru/"},
            {"name": "Google Chrome", "minimumRequiredVersion": "109.0"},
            {"name": "Mozilla Firefox", "minimumRequiredVersion": "115.0"},
        ],
        "browserCheckUrl": server.url("extension.html"),
        "manuallyConfigurationUrl": server.url("manual.html"),
        "browserDownloadUrl": "https://browser.yandex.ru/",
        "machineRootCertsToAdd": [server.url(root) for root in make_roots(folder)],
    }
    with open(os.path.join(folder, "config.json"), "w") as file:
        json.dump(configuration, file, ensure_ascii=False, indent=2)

    installers.trust(state, publisher)
    return {
        "VARNEX_CONFIG_URL": server.url("config.json"),
        "VARNEX_INTERNET_BANK_HOST": server.https_origin[len("https://"):],
        "VARNEX_VENDOR_SERVICE_URL": server.vendor("CSPSetup-5.0.13000.exe"),
        "VARNEX_VENDOR_SERVICE_HOST": server.https_origin[len("https://"):],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=("machine", "bank"))
    parser.add_argument("--tools", help="build/tools (the simulated machine's)")
    parser.add_argument("--machine", help="the simulated machine to make, or the one that "
                                          "trusts the bank")
    parser.add_argument("--windows", action="store_true",
                        help="a bank of Windows installers (bank only)")
    parser.add_argument("--wine-prefix", help="the Wine prefix to make the demo machine of "
                                              "(machine only)")
    parser.add_argument("--programs", help="build-windows/tools (for Windows)")
    parser.add_argument("--state", help="the test server's folder (bank only)")
    parser.add_argument("--folder", default="demo", help="the bank's folder under files/")
    parser.add_argument("--host", default="127.0.0.1",
                        help="the server's name in the bank's addresses (bank only): Wine's "
                             "WinHTTP takes a certificate for a name, not for an address")
    arguments = parser.parse_args()
    windows = arguments.windows or arguments.wine_prefix
    for option, needed in (("--programs", windows), ("--tools", not windows),
                           ("--machine", not windows),
                           ("--wine-prefix", windows and arguments.command == "machine"),
                           ("--state", arguments.command == "bank")):
        if needed and not getattr(arguments, option[2:].replace("-", "_")):
            parser.error(f"{arguments.command} needs {option}")
    try:
        if arguments.command == "machine" and windows:
            make_wine_machine(Wine(arguments.wine_prefix), os.path.realpath(arguments.programs))
        elif arguments.command == "machine":
            machine = os.path.realpath(arguments.machine)
            make_machine(Tools(arguments.tools, machine), machine)
        else:
            installers = (WindowsInstallers(os.path.realpath(arguments.programs)) if windows
                          else SimulatedInstallers(Tools(arguments.tools, arguments.machine)))
            settings = make_bank(installers, os.path.realpath(arguments.state), arguments.folder,
                                 arguments.host)
            for name, value in settings.items():
                print(f"{name}={value}")
    except (OSError, RuntimeError, subprocess.CalledProcessError) as error:
        sys.exit(f"demo_bank.py {arguments.command}: {error}")


if __name__ == "__main__":
    main()
