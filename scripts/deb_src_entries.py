#!/usr/bin/env python3
"""Prints, as deb822 stanzas, a deb-src entry for every deb entry of this Debian release
(the suites named after VERSION_CODENAME in /etc/os-release) that has none yet, from
/etc/apt/sources.list and the .list and .sources files of /etc/apt/sources.list.d.
Prints nothing when every such entry has its deb-src entry."""
import glob
import re

APT = "/etc/apt"


def codename():
    with open("/etc/os-release", encoding="utf-8") as release:
        for line in release:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    raise SystemExit("no VERSION_CODENAME in /etc/os-release")


def one_line_entries(path):
    """(types, uri, suite, components, signed-by) of each line of a .list file."""
    with open(path, encoding="utf-8") as entries:
        for line in entries:
            line = line.split("#", 1)[0].strip()
            match = re.match(r"^(deb|deb-src)\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s*(.*)$", line)
            if not match:
                continue
            options = match.group(2) or ""
            signed = re.search(r"signed-by=(\S+?)\]?(\s|$)", options)
            yield ({match.group(1)}, match.group(3), match.group(4), match.group(5).split(),
                   signed.group(1) if signed else None)


def stanza_entries(path):
    """The same for each stanza of a .sources file, one per suite and URI."""
    with open(path, encoding="utf-8") as entries:
        text = entries.read()
    for stanza in re.split(r"\n\s*\n", text):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith("#") or ":" not in line:
                continue
            name, value = line.split(":", 1)
            fields[name.strip().lower()] = value.strip()
        if fields.get("enabled", "yes").lower() == "no" or "types" not in fields:
            continue
        for uri in fields.get("uris", "").split():
            for suite in fields.get("suites", "").split():
                yield (set(fields["types"].split()), uri, suite,
                       fields.get("components", "").split(), fields.get("signed-by"))


def main():
    release = codename()
    entries = []
    for path in [f"{APT}/sources.list"] + sorted(glob.glob(f"{APT}/sources.list.d/*.list")):
        try:
            entries += list(one_line_entries(path))
        except FileNotFoundError:
            pass
    for path in sorted(glob.glob(f"{APT}/sources.list.d/*.sources")):
        entries += list(stanza_entries(path))
    has_source = {(uri, suite) for types, uri, suite, _, _ in entries if "deb-src" in types}
    printed = set()
    for types, uri, suite, components, signed_by in entries:
        if "deb" not in types or not suite.startswith(release):
            continue
        if (uri, suite) in has_source or (uri, suite) in printed:
            continue
        printed.add((uri, suite))
        print("Types: deb-src")
        print(f"URIs: {uri}")
        print(f"Suites: {suite}")
        print(f"Components: {' '.join(components)}")
        if signed_by:
            print(f"Signed-By: {signed_by}")
        print()


if __name__ == "__main__":
    main()
