# shellcheck shell=bash
# Sourced by the scripts that need Debian packages beyond setup.sh's:
#   install_packages SCRIPT PACKAGE...
# installs those missing, as root with apt-get (waiting for another apt-get
# that holds the dpkg lock; a package:arm64 adds that architecture first);
# otherwise names them, in SCRIPT's name, and fails.
install_packages() {
    local script=$1 package
    shift
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    local foreign=0
    [[ " ${missing[*]} " == *":arm64 "* ]] && foreign=1
    if [ "$(id -u)" -ne 0 ]; then
        local add=""
        [ $foreign -eq 1 ] && add="dpkg --add-architecture arm64 && "
        echo "$script needs: ${add}apt-get install ${missing[*]}" >&2
        return 1
    fi
    if [ $foreign -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
        dpkg --add-architecture arm64
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=300 update -q
    apt-get -o DPkg::Lock::Timeout=300 install -y -q --no-install-recommends "${missing[@]}"
}
