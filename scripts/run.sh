#!/usr/bin/env bash
# Builds the program folder (the program, its libraries, data and help; not the tests) and starts
# the program; arguments go to the program (a project file path, taken from the folder the script
# is called from).
set -euo pipefail
args=()
for arg in "$@"; do
    case "$arg" in
    /* | -* | "") args+=("$arg") ;;
    *) args+=("$PWD/$arg") ;;
    esac
done
cd "$(dirname "$0")/.."
bash scripts/build.sh program-folder
exec build/bin/Quindalore "${args[@]}"
