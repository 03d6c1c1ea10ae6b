#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. A no-op when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  juce-modules-source
  libasound2-dev libjack-jackd2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
  libxcursor-dev libxcomposite-dev libfreetype-dev libfontconfig1-dev libgl-dev
  libpng-dev libjpeg-dev libflac-dev libogg-dev libvorbis-dev zlib1g-dev libcurl4-openssl-dev
  libmp3lame-dev libmpg123-dev libwavpack-dev libstb-dev libsodium-dev
  libpython3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  flac lame vorbis-tools mpg123
  xvfb xauth x11-apps imagemagick xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo_cmd apt-get update -qq
$sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
