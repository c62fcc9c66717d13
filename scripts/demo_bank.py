#!/usr/bin/env python3
"""The demo: a bank served by the local web server and a fresh simulated machine.

    demo_bank.py machine --tools DIR --machine MACHINE
        makes MACHINE a fresh demo machine: Windows 10, the user "Иван Петров", Yandex
        Browser installed and the default browser, none of the bank's packages
    demo_bank.py bank --tools DIR --state STATE --machine MACHINE [--folder NAME]
        writes the bank into STATE/files/NAME (default "demo") of a running test server
        (tests/support/test_server.py): config.json naming the five packages, their signed
        installers, two root certificates and the extension and manual-configuration
        pages; makes MACHINE trust the server's authority and the installers' publisher;
        prints the settings that point the wizard at the bank, NAME=VALUE a line

DIR holds the simulated machine's tools (build/tools: varnex-reg, varnex-cert, varnex-sign).
Every installer records what it installs on the machine the way a real one would, so that
a second check finds everything present.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

USER = "Иван Петров"
BROWSER_FOLDER = f"C:\\Users\\{USER}\\AppData\\Local\\Yandex\\YandexBrowser\\Application"
UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
GOST_PROVIDER = "Crypto-Pro GOST R 34.10-2012 Cryptographic Service Provider"
CSP_PARAMETERS = "HKLM\\SOFTWARE\\WOW6432Node\\Crypto Pro\\Cryptography\\CurrentVersion\\Parameters"

# The browser's open command: it records every address it is asked to open.
BROWSER_SCRIPT = """#!/bin/sh
# Yandex Browser of the demo machine: records each address in opened.txt beside itself.
for address in "$@"; do
    printf '%s\\n' "$address" >> "$(dirname "$0")/opened.txt"
done
exit 0
"""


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


def host_path(machine, windows_path):
    """Where a "C:\\..." path of the machine lies on the host; "Users" is the folder the
    machine itself makes as "users" (Windows' names match whatever their case)."""
    assert windows_path[:3].upper() == "C:\\"
    names = windows_path[3:].split("\\")
    if names[0].lower() == "users":
        names[0] = "users"
    return os.path.join(machine, "drive_c", *names)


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

    program = BROWSER_FOLDER + "\\browser.exe"
    local = host_path(machine, program)
    os.makedirs(os.path.dirname(local))
    with open(local, "w") as file:
        file.write(BROWSER_SCRIPT)
    os.chmod(local, 0o755)
    client = "HKCU\\Software\\Clients\\StartMenuInternet\\Yandex"
    tools.reg_add(client, None, "Yandex")
    tools.reg_add(client + "\\shell\\open\\command", None, f'"{program}"')
    entry = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\YandexBrowser"
    tools.reg_add(entry, "DisplayName", "Yandex")
    tools.reg_add(entry, "DisplayVersion", "24.7.1.1120")
    tools.reg_add(entry, "Publisher", "ООО «ЯНДЕКС»")
    tools.reg_add(entry, "InstallLocation", BROWSER_FOLDER)
    for scheme in ("http", "https"):
        tools.reg_add("HKCU\\Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\"
                      f"{scheme}\\UserChoice", "ProgId", "YandexHTML")


# --- The bank's packages --------------------------------------------------------------------

def reg_line(tools, key, value=None, data=None, kind="REG_SZ"):
    """A varnex-reg command of an installer script."""
    words = [tools.path("varnex-reg"), "add", key]
    if value is not None:
        words += ["/v", value, "/t", kind, "/d", data]
    return " ".join(shell_quoted(word) for word in words + ["/f"]) + " >/dev/null || exit 1"


def shell_quoted(word):
    return "'" + word.replace("'", "'\\''") + "'"


def uninstall_lines(tools, package):
    key = f"{UNINSTALL}\\{package['uninstallKey']}"
    return [reg_line(tools, key, name, value) for name, value in uninstall_values(package)]


def uninstall_values(package):
    return [("DisplayName", package["displayName"]), ("DisplayVersion", package["version"]),
            ("Publisher", package["publisher"])]


def executable(tools, package, extra):
    """A script installer: it registers the package, then ends with its exit code."""
    folder = package["folder"]
    lines = ["#!/bin/sh", f"# {package['displayName']} {package['version']}: the demo's installer",
             'files="$VARNEX_MACHINE/drive_c/' + "/".join(folder[3:].split("\\")) + '"',
             'mkdir -p "$files" && echo "' + package["packageTag"] + '" > "$files/installed.txt"',
             *uninstall_lines(tools, package), *extra,
             'echo 0 >&"$VARNEX_EXIT_CODE_FD"', "exit 0", ""]
    return "\n".join(lines)


def windows_installer(package):
    """A Windows Installer package of the simulated machine."""
    values = " | ".join(f"{name}={value}" for name, value in uninstall_values(package))
    return "\n".join(["VARNEX-MSI 1", f"uninstall {package['uninstallKey']} | {values}",
                      f"file {package['folder']}\\installed.txt", "result 0", ""])


def packages(tools, server):
    """The five packages: the configuration's entry and the installer's text of each."""
    csp = {
        "packageTag": "CryptoProCSP", "displayName": "КриптоПро CSP", "version": "5.0.13000",
        "minimumRequiredVersion": "5.0.12000", "mandatoryDelivery": True,
        "installerName": "CSPSetup-5.0.13000.exe", "installerFlags": "-silent -noreboot -nodlg",
        "existingCheckPath": "Crypto Pro\\CSP", "downloadType": "http request",
        "httpRequest": {"method": "POST", "url": server.vendor("CSPSetup-5.0.13000.exe")},
        "additionally": {"productName": "КриптоПро CSP 5.0 R3"},
        "uninstallKey": "{5B1E2A70-0D4E-4C38-9A4B-CB6C0C6D8E01}",
        "publisher": "Компания КРИПТО-ПРО", "folder": "C:\\Program Files\\Crypto Pro\\CSP",
    }
    cades = {
        "packageTag": "CryptoProCadesPlugin", "displayName": "КриптоПро ЭЦП Browser plug-in",
        "version": "2.0.15000", "minimumRequiredVersion": "2.0.14000", "mandatoryDelivery": True,
        "installerName": "cadesplugin.msi", "installerFlags": "/qn REBOOT=ReallySuppress",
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
        "installerName": "rtDrivers.x64.msi", "installerFlags": "/qn",
        "existingCheckPath": "Aktiv Co\\Rutoken Drivers",
        "uninstallKey": "{A8B1C2D3-4E5F-4A6B-9C7D-8E9F0A1B2C3D}", "publisher": "Компания \"Актив\"",
        "folder": "C:\\Program Files\\Aktiv Co\\Rutoken Drivers",
    }
    plugin = {
        "packageTag": "RutokenPlugin", "displayName": "Рутокен Плагин", "version": "4.8.3.0",
        "minimumRequiredVersion": "4.6.0.0", "mandatoryDelivery": False,
        "installerName": "RutokenPlugin.msi", "installerFlags": "/qn",
        "existingCheckPath": "Aktiv Co\\Rutoken Plugin",
        "uninstallKey": "{C7D8E9F0-1A2B-4C3D-8E4F-5A6B7C8D9E0F}", "publisher": "Компания \"Актив\"",
        "folder": "C:\\Program Files\\Aktiv Co\\Rutoken Plugin",
    }
    provider = f"HKLM\\SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\{GOST_PROVIDER}"
    csp_extra = [
        reg_line(tools, provider, "Type", "80", "REG_DWORD"),
        reg_line(tools, "HKLM\\SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider Types\\"
                 "Type 080", "Name", GOST_PROVIDER),
        reg_line(tools, CSP_PARAMETERS),
    ]
    return [(csp, executable(tools, csp, csp_extra)),
            (cades, windows_installer(cades)),
            (trust, executable(tools, trust, [])),
            (drivers, windows_installer(drivers)),
            (plugin, windows_installer(plugin))]


# Only what the configuration names; the rest describes the installer.
INSTALLER_ONLY = ("uninstallKey", "publisher", "folder")


class Server:
    """The addresses of a running test server, for the bank in its folder `name`."""

    def __init__(self, state, name):
        self.name = name
        self.http_origin = f"http://127.0.0.1:{read(state, 'http_port')}"
        self.https_origin = f"https://127.0.0.1:{read(state, 'https_port')}"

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


def make_bank(tools, state, name):
    server = Server(state, name)
    folder = os.path.join(state, "files", name)
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    publisher = os.path.join(state, name + "-publisher")
    if os.path.exists(publisher):
        shutil.rmtree(publisher)
    tools.run("varnex-sign", "make-publisher", publisher)

    entries = []
    for package, installer in packages(tools, server):
        path = os.path.join(folder, package["installerName"])
        with open(path, "w") as file:
            file.write(installer)
        tools.run("varnex-sign", path, "--cert", os.path.join(publisher, "publisher.pem"),
                  "--key", os.path.join(publisher, "publisher-key.pem"),
                  "--chain", os.path.join(publisher, "root.pem"))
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

    # As Windows trusts public authorities and publishers.
    tools.run("varnex-cert", "add", "HKLM", "Root", os.path.join(state, "ca.der"))
    tools.run("varnex-cert", "add", "HKLM", "Root", os.path.join(publisher, "root.der"))
    return {
        "VARNEX_CONFIG_URL": server.url("config.json"),
        "VARNEX_INTERNET_BANK_HOST": server.https_origin[len("https://"):],
        "VARNEX_VENDOR_SERVICE_URL": server.vendor("CSPSetup-5.0.13000.exe"),
        "VARNEX_VENDOR_SERVICE_HOST": server.https_origin[len("https://"):],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("command", choices=("machine", "bank"))
    parser.add_argument("--tools", required=True, help="build/tools")
    parser.add_argument("--state", help="the test server's folder (bank only)")
    parser.add_argument("--machine", required=True,
                        help="the machine to make, or the one that trusts the bank")
    parser.add_argument("--folder", default="demo", help="the bank's folder under files/")
    arguments = parser.parse_args()
    try:
        if arguments.command == "machine":
            machine = os.path.realpath(arguments.machine)
            make_machine(Tools(arguments.tools, machine), machine)
        else:
            if not arguments.state:
                parser.error("bank needs --state")
            settings = make_bank(Tools(arguments.tools, arguments.machine),
                                 os.path.realpath(arguments.state), arguments.folder)
            for name, value in settings.items():
                print(f"{name}={value}")
    except (OSError, RuntimeError, subprocess.CalledProcessError) as error:
        sys.exit(f"demo_bank.py {arguments.command}: {error}")


if __name__ == "__main__":
    main()
