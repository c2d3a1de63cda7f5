#!/usr/bin/env bash
# Every test's name says what it checks: no raw bytes or pointers of an unnamed case.
set -uo pipefail
build=${1:?usage: test-names-test.sh BUILD_DIR}
names=$(ctest --test-dir "$build" -N 2>&1)
bad=$(printf '%s\n' "$names" | grep -E 'byte object|GetParam\(\)|0x[0-9a-f]{8,}' || true)
if [ -n "$bad" ]; then
    echo "test names that print raw values:"
    printf '%s\n' "$bad" | head -20
    exit 1
fi
count=$(printf '%s\n' "$names" | grep -c 'Test *#')
echo "ok: $count test names"
