#!/bin/sh
# The simulated machine's wmic.exe: answers the few WMI queries the program makes, in the
# tool's table layout (header row, one row per object, rows ending in CR CR LF), with
# values read from this computer where it offers them.

row() { printf '%-40s\r\r\n' "$1"; }

first_line() {
    for file in "$@"; do
        if [ -r "$file" ]; then
            value=$(tr -d ' \n' < "$file" 2>/dev/null)
            [ -n "$value" ] && { printf '%s' "$value"; return 0; }
        fi
    done
    return 1
}

uuid() {
    if id=$(first_line /sys/class/dmi/id/product_uuid); then
        printf '%s\n' "$id" | tr 'a-f' 'A-F'
        return
    fi
    id=$(first_line /etc/machine-id /var/lib/dbus/machine-id) || return
    printf '%s\n' "$id" | tr 'a-f' 'A-F' |
        sed -E 's/^(.{8})(.{4})(.{4})(.{4})(.{12}).*/\1-\2-\3-\4-\5/'
}

processor_id() {
    # CPUID leaf 1: feature flags, then the signature built from family, model and stepping.
    family=$(awk -F': ' '/^cpu family/ {print $2; exit}' /proc/cpuinfo)
    model=$(awk -F': ' '/^model\t/ {print $2; exit}' /proc/cpuinfo)
    stepping=$(awk -F': ' '/^stepping/ {print $2; exit}' /proc/cpuinfo)
    [ -n "$family" ] && [ -n "$model" ] && [ -n "$stepping" ] || return
    base_family=$family; ext_family=0
    [ "$family" -ge 15 ] && { base_family=15; ext_family=$((family - 15)); }
    signature=$(( (ext_family << 20) | ((model >> 4) << 16) | (base_family << 8) | ((model & 15) << 4) | stepping ))
    printf 'BFEBFBFF%08X' "$signature"
}

bios_serial() { first_line /sys/class/dmi/id/product_serial /sys/class/dmi/id/board_serial; }

disk_serials() {
    for disk in /sys/block/*; do
        case "${disk##*/}" in loop*|ram*|zram*|dm-*|sr*) continue ;; esac
        first_line "$disk/device/serial" "$disk/serial" && printf '\n'
    done
}

table() {
    header=$1; shift
    row "$header"
    "$@" | while IFS= read -r value || [ -n "$value" ]; do
        [ -n "$value" ] && row "$value"
    done
    printf '\r\r\n'
}

# Like the real tool, property names are not case-sensitive but the header keeps its case.
case "$(printf '%s' "$*" | tr 'A-Z' 'a-z')" in
    "csproduct get uuid") table UUID uuid ;;
    "cpu get processorid") table ProcessorId processor_id ;;
    "bios get serialnumber") table SerialNumber bios_serial ;;
    "diskdrive get serialnumber") table SerialNumber disk_serials ;;
    *) printf 'Invalid query\r\r\n' >&2; exit 1 ;;
esac
