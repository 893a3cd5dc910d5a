#!/usr/bin/env bash
# Installs what is missing, builds Quorvi and runs every test; then runs the core's tests
# and the fuzz targets' seed corpora again in a build under the address and undefined-
# behaviour sanitizers. The tests run without a display, in a D-Bus session of their own
# with an unlocked keyring and a throwaway home.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bash scripts/build-sanitized.sh

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
export XDG_RUNTIME_DIR="$scratch/run"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

dbus-run-session -- bash scripts/run-tests-in-session.sh "$@"
