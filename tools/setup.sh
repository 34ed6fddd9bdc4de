# Shared by ./run and ./test: installs what a fresh Debian machine lacks and
# configures and builds the project. Sourced, not run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

wanted_packages() {
    cat "$ROOT/tools/packages.txt" "$ROOT"/service/apt-packages.txt "$ROOT"/assets/apt-packages.txt 2>/dev/null \
        | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u
}

install_packages() {
    local missing=()
    for p in $(wanted_packages); do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build BUILD_DIR [cmake args...]
build() {
    local dir="$1"; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$dir" --parallel "$(nproc)"
}
