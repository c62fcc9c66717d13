# Shared by the README's commands.

# What the native build of the program and its tests needs.
native_packages=(cmake ninja-build g++ qtbase5-dev qtbase5-dev-tools libcurl4-openssl-dev
                 libssl-dev librhash-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
                 ccache)

# Installs the Debian packages that are missing, quietly; updates the package lists only
# when something has to be installed.
ensure_packages() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "These Debian packages are missing: ${missing[*]}" >&2
            echo "Install them as root (apt-get install ${missing[*]}), or run this as root," >&2
            echo "or install sudo; then run this command again." >&2
            exit 1
        fi
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# Builds go through ccache, so that a later run, from this clone or another, compiles only
# what changed. Its key is each unit's preprocessed text and compiler options, so a fresh
# machine merely starts empty; paths under the clone are made relative and the build
# folder is left out of the key, so that clones in other folders share one cache.
use_compiler_cache() {
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
    export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/varnex-ccache}
}
