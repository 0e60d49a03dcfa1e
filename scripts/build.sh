#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/bin): the targets named as arguments
# (scripts/run.sh names program-folder, the program folder alone), or every target without one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build -j"$(nproc)" "${targets[@]}"
