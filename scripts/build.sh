#!/usr/bin/env bash
# Configures and builds Quorvi into ./build, with compiler warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVI_WERROR=ON > /dev/null
cmake --build build -j"$(nproc)"
