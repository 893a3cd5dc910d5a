#!/usr/bin/env bash
# Builds the core library, its tests and the fuzz targets with clang under AddressSanitizer
# and UndefinedBehaviorSanitizer into ./build-asan; the fuzz targets link libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVI_CORE_ONLY=ON \
  -DQUORVI_SANITIZE=ON -DQUORVI_FUZZ=ON -DQUORVI_WERROR=ON > /dev/null
cmake --build build-asan -j"$(nproc)"
