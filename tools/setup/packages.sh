# Installs the Debian packages that are missing, sourced by ./play and ./check.
# ./play needs only what building and running the game takes; ./check adds the
# compiler for the fuzz targets, the test and benchmark libraries and the X server
# of the window tests. The names are those of Debian 12 and 13 alike (no versioned
# names such as libclang-rt-14-dev).
tarvex_play_packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libenet-dev
  libavformat-dev libavcodec-dev libavutil-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
)
tarvex_check_packages=(
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils
  python3
  iproute2 nftables vde2
)

# tarvex_install_packages [check]: installs the packages ./play needs, and with
# "check" also those of ./check. Without root it uses sudo when there is one; else it
# names the packages to install and fails.
tarvex_install_packages() {
  local wanted=("${tarvex_play_packages[@]}")
  if [ "${1:-}" = "check" ]; then wanted+=("${tarvex_check_packages[@]}"); fi
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "These packages are missing: ${missing[*]}" >&2
      echo "Install them as root (apt-get install ${missing[*]}), then run this again." >&2
      return 1
    fi
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q || true
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}
