#!/usr/bin/env bash
# Installs the Debian 12 packages Quorvi needs to build, run and test; does nothing when
# they are all present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins qt6-wayland
  qtkeychain-qt6-dev libsecret-1-dev libsqlite3-dev libbenchmark-dev libgl-dev libicu-dev
  dbus dbus-daemon gnome-keyring libsecret-tools fonts-dejavu-core fonts-noto-color-emoji fonts-noto-cjk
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

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
