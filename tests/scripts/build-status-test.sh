#!/usr/bin/env bash
# The test command must fail when the build fails, whatever the build printed, and must not
# run the tests on old binaries. A stand-in cmake decides how "the build" ends; the real one
# is never called, so this runs in seconds.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# Like cmake, a configure step makes its build folder.
while [ $# -gt 0 ]; do
    if [ "$1" = -B ]; then mkdir -p "$2"; fi
    shift
done
printf '%b' "$STUB_OUTPUT"
exit "$STUB_STATUS"
STUB
cat > "$work/bin/ctest" <<'STUB'
#!/usr/bin/env bash
touch "$CTEST_MARKER"
exit 0
STUB
chmod +x "$work/bin/cmake" "$work/bin/ctest"

failures=0
# name | what the build prints | its status | the run's expected status (0 or non-zero) | tests run?
while IFS='|' read -r name output status expect ran; do
    marker="$work/ctest-ran-$name"
    rm -f "$marker"
    PATH="$work/bin:$PATH" STUB_OUTPUT="$output" STUB_STATUS="$status" CTEST_MARKER="$marker" \
        "$repo/scripts/run-tests" >"$work/out-$name" 2>&1
    got=$?
    [ -e "$marker" ] && did=yes || did=no
    if { [ "$expect" = 0 ] && [ "$got" -ne 0 ]; } || { [ "$expect" != 0 ] && [ "$got" -eq 0 ]; } || [ "$did" != "$ran" ]; then
        echo "FAIL $name: run-tests exited $got, tests run: $did (wanted $expect, $ran)"
        sed 's/^/    /' "$work/out-$name"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
done <<'CASES'
compiler-error|foo.cpp:1:1: error: expected declaration\n|2|fail|no
only-progress-lines|[ 50%] Building CXX object x.o\n|2|fail|no
silent-failure||1|fail|no
success|[100%] Built target siteshell\n|0|0|yes
CASES
[ "$failures" -eq 0 ]
