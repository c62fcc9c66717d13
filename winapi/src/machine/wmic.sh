#!/bin/sh
# The simulated machine's wmic.exe: answers the few WMI queries the program makes, in the
# tool's table layout (header row, one row per instance, rows ending in CR CR LF), from
# the machine's WMI instances (wmi.txt in its folder, which the in-process WMI reads
# too), in the OEM code page (866), as the tool writes to a pipe.

machine=$(cd "$(dirname "$0")/../../../.." && pwd)

row() { printf '%-40s\r\r\n' "$1"; }

# The values of Class.Property (any letter case), one line per instance, empty for NULL.
values() {
    [ -r "$machine/wmi.txt" ] || return 0
    awk -v wanted="$1" '
        /^#/ || $0 == "" { next }
        {
            equals = index($0, "=")
            name = equals ? substr($0, 1, equals - 1) : $0
            if (tolower(name) == tolower(wanted)) print equals ? substr($0, equals + 1) : ""
        }' "$machine/wmi.txt"
}

table() {
    row "$1"
    values "$2" | iconv -f UTF-8 -t CP866 | while IFS= read -r value || [ -n "$value" ]; do
        row "$value"
    done
    printf '\r\r\n'
}

# Like the real tool, property names are not case-sensitive but the header keeps its case.
case "$(printf '%s' "$*" | tr 'A-Z' 'a-z')" in
    "csproduct get uuid") table UUID Win32_ComputerSystemProduct.UUID ;;
    "cpu get processorid") table ProcessorId Win32_Processor.ProcessorId ;;
    "bios get serialnumber") table SerialNumber Win32_BIOS.SerialNumber ;;
    "diskdrive get serialnumber") table SerialNumber Win32_DiskDrive.SerialNumber ;;
    *) printf 'Invalid query\r\r\n' >&2; exit 1 ;;
esac
