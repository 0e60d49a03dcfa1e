#!/usr/bin/env bash
# Builds and starts the program; arguments go to the program (a project file path).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/bin/Quindalore "$@"
