#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing.
set -euo pipefail
packages=(cmake g++ ninja-build pkg-config python3 openssl
  qt6-base-dev firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
  libxml2-dev libxml2-utils libcurl4-openssl-dev libssl-dev libsdl2-dev libxcb1-dev
  fonts-liberation xvfb xauth
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils openbox xdotool
  xfwm4 xfconf metacity dbus-daemon imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installiere: ${missing[*]}"
sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
