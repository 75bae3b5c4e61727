#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Pelorian needs.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # Qt 5.15 and the plot libraries
  qtbase5-dev qtbase5-dev-tools qttools5-dev-tools libqt5sql5 libqt5serialport5-dev
  qtmultimedia5-dev libqt5multimedia5-plugins libqt5printsupport5
  libqwt-qt5-dev libqcustomplot-dev
  # audio, USB, FFT, storage and workbooks
  portaudio19-dev libasound2-dev libsndfile1-dev libusb-1.0-0-dev libfftw3-dev
  libsqlcipher-dev sqlcipher libxlsxwriter-dev
  # benchmarks
  libbenchmark-dev
  # tests: headless X and its window list, fonts of the forms, PDF and workbook readers, locale sources for localedef
  xvfb xauth x11-utils fonts-crosextra-carlito poppler-utils python3 python3-openpyxl locales
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
