#!/usr/bin/env bash
# Installs every Debian package the two editions and their tests need, and fetches
# Debian's minizip source for the Windows build. Safe to run again.
#
#   tools/install-deps.sh           both editions, every test and the fuzzing
#   tools/install-deps.sh --linux   only what building and running the Linux edition needs
set -euo pipefail

linux_only=0
if [ "${1:-}" = "--linux" ]; then linux_only=1; fi

here=$(cd "$(dirname "$0")/.." && pwd)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates dpkg-dev file
  googletest libgtest-dev libgmock-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev libxext-dev libxtst-dev
  libcurl4-openssl-dev libssl-dev openssl curl
  libminizip-dev zlib1g-dev
  xvfb xauth xdotool x11-utils x11-apps openbox trayer xsettingsd imagemagick
  python3 python3-pil python3-gi gir1.2-glib-2.0
  fonts-wqy-microhei fonts-liberation fonts-dejavu-core
  desktop-file-utils gvfs libglib2.0-bin
)

# The Windows edition: the cross compilers, Wine to run its tests.
if [ "$linux_only" -eq 0 ]; then
  packages+=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev mingw-w64-tools libz-mingw-w64-dev
    wine wine64
  )
  # The parsers' fuzzing: clang and its libFuzzer and sanitizer runtimes.
  packages+=(clang libclang-rt-dev)
  # The Debian package's checker, run by the package test.
  packages+=(lintian)
  # A headless Wayland session with XWayland, for the test of the launcher in one.
  packages+=(weston xwayland)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# minizip's unzip.c / ioapi.c for the mingw build come from Debian's source package.
# A private apt configuration with deb-src lines keeps the system's sources untouched.
dest="$here/third_party/minizip"
if [ "$linux_only" -eq 0 ] && [ ! -f "$dest/unzip.c" ]; then
  work=$(mktemp -d)
  mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/sources.list.d"
  cat > "$work/apt/sources.list" <<SRC
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
SRC
  opts=(-o Dir::Etc::SourceList="$work/apt/sources.list"
        -o Dir::Etc::SourceParts="$work/apt/sources.list.d"
        -o Dir::State::Lists="$work/apt/lists"
        -o Dir::Cache="$work/apt/cache"
        -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" update -q
  (cd "$work" && apt-get "${opts[@]}" source --download-only minizip)
  (cd "$work" && dpkg-source -x --no-check ./minizip_*.dsc src >/dev/null)
  mkdir -p "$dest"
  for f in unzip.c unzip.h ioapi.c ioapi.h crypt.h; do
    cp "$work/src/$f" "$dest/$f"
  done
  rm -rf "$work"
fi
echo "install-deps: ready"
