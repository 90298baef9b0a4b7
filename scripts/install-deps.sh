#!/usr/bin/env bash
# Installs the Debian packages herd needs, by need:
#   scripts/install-deps.sh run    building and running herd and herd-term
#   scripts/install-deps.sh test   that, and what the tests, benchmarks,
#                                  fuzzers and package checks add
#   scripts/install-deps.sh web    building the browser edition and opening it
# Does nothing when they are all present. apt's output goes to
# build/install-deps.log (or $HERD_DEPS_LOG); the screen gets one line per step.
set -euo pipefail

need=${1:-run}

# One package per line, so that a new need is one added line.
run_packages=(
  build-essential
  cmake
  qt6-base-dev
  qt6-svg-dev
  libgl-dev
  pkg-config
  qt6-wayland
  file        # cpack -G DEB reads the programs' type with it
  libeigen3-dev  # the age structure's eigenvalues (headers only, nothing at run time)
  libxcb1-dev    # a paste reads X selections itself (libxcb, which Qt's X11 plugin runs on)
)
test_packages=(
  libgtest-dev
  libbenchmark-dev
  clang
  libclang-rt-14-dev
  xvfb
  xauth
  xdotool
  x11-utils   # xprop, xwininfo: the end-to-end tests tell windows by their kind
  imagemagick
  poppler-utils
  fonts-dejavu-core
  desktop-file-utils
  man-db
  lintian
  devscripts  # hardening-check
  appstream   # appstreamcli
  dbus
  at-spi2-core
  python3-pyatspi
  sway
  wtype
  grim
  x11-xkb-utils
  libxtst-dev   # bench/screen_timing presses keys through XTest
  e2fsprogs     # mkfs.ext4: the save test fills an ext4 image
  mount         # mount -o loop for that image
  libmpfr-dev   # the printed figures' digits checked in 256-bit arithmetic
  qt6-translations-l10n  # Qt's dialogs in German for the translations test
)
# The browser edition: Emscripten builds it, Chromium and Node run its
# tests (npm brings the DevTools driver). A node that is there already (not
# Debian's) is kept, with the npm that came with it.
web_packages=(
  emscripten
  chromium
)
command -v node >/dev/null || web_packages+=(nodejs)
command -v npm >/dev/null || web_packages+=(npm)
test_packages+=("${web_packages[@]}")
# The About box's facts are checked as a 32-bit program too where the
# compiler can build one.
if [ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ]; then
  test_packages+=(g++-multilib)
fi

case $need in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  web) packages=(cmake make "${web_packages[@]}") ;;
  *) echo "usage: $0 [run|test|web]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  # sudo -n fails rather than asks when no password is cached; a plain sudo
  # would then ask on the terminal, which is fine, so only its absence and
  # an outright refusal count as "no working sudo".
  if command -v sudo >/dev/null && sudo -v 2>/dev/null; then
    as_root=(sudo)
  else
    echo "herd needs these Debian packages, which are not installed:" >&2
    echo "  ${missing[*]}" >&2
    echo "Install them as root, then run this again:" >&2
    echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 3
  fi
fi

log=${HERD_DEPS_LOG:-$(cd "$(dirname "$0")/.." && pwd)/build/install-deps.log}
mkdir -p "$(dirname "$log")"
export DEBIAN_FRONTEND=noninteractive
step() {
  local what=$1
  shift
  echo "-- $what (log: $log)"
  if ! "${as_root[@]}" "$@" >>"$log" 2>&1; then
    echo "FAILED: $what; the end of $log:" >&2
    tail -n 15 "$log" >&2
    exit 1
  fi
}
: >"$log"
step "updating the package lists" apt-get update -q
step "installing ${#missing[@]} packages: ${missing[*]}" \
  apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "-- done"
