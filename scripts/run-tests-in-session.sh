#!/usr/bin/env bash
# Runs inside the tests' D-Bus session: unlocks a fresh keyring, then runs CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
if command -v gnome-keyring-daemon > /dev/null; then
  eval "$(printf 'quorvi-test\n' | gnome-keyring-daemon --unlock --components=secrets)" || true
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
fi
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
if [ -d build-asan ]; then
  echo "Under the sanitizers:"
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j"$(nproc)" "$@"
fi
