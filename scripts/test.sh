#!/usr/bin/env bash
# Builds and runs every test: the formatting check, then all CTest tests under the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "Checking formatting..."
# The sources are listed by git when this is a git checkout with git installed, else by their folders
# (a machine without git, an unpacked archive).
if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.h'
else
    find . \( -path './build*' -o -path './.git' \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 -r clang-format --dry-run --Werror
echo "Checking the tests' checks..."
# QtTest's checks return silently inside a GoogleTest test and never fail it: a test using them
# passes while its check fails. Tests wait with EXPECT_TRUE(QTest::qWaitFor(...)) instead.
qtChecks='\bQ(VERIFY2?|COMPARE(_[A-Z]{2})?|TRY_[A-Z0-9_]+|FAIL|EXPECT_FAIL|SKIP|VERIFY_THROWS_EXCEPTION|VERIFY_EXCEPTION_THROWN|THROWS_EXCEPTION|THROWS_NO_EXCEPTION)[[:space:]]*\('
if grep -rnE --include='*.cpp' --include='*.h' "$qtChecks" tests; then
    echo "QtTest checks in tests/ (above) never fail a GoogleTest test; use GoogleTest checks." >&2
    exit 1
fi
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"$(nproc)"
