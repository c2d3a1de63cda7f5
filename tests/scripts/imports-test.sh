#!/usr/bin/env bash
# Every import runs down: the start over the pages, the pages over the views they show, those over
# the configuration model, and that over the platform layer. A folder may include its own headers
# and those of the folders listed after it; anything else is a cycle in the making.
set -uo pipefail
root=${1:?usage: imports-test.sh SOURCE_DIR}
cd "$root" || exit 2
declare -A allowed=(
    [app]="app web chrome config base ui wk services gtk"
    [web]="web chrome config base ui wk services"
    [web/kit]="web/kit web chrome config base ui wk services"
    [chrome]="chrome config base ui wk services"
    [config]="config base ui services"
    [platform/base]="base"
    [platform/ui]="ui base"
    [platform/wk]="wk ui base"
    [platform/services]="services ui base"
)
status=0
for folder in "${!allowed[@]}"; do
    for file in "$folder"/*.h "$folder"/*.cpp "$folder"/*.def; do
        [ -e "$file" ] || continue
        while IFS= read -r include; do
            dir=${include%/*}
            [ "$dir" = "$include" ] && continue
            ok=0
            for a in ${allowed[$folder]}; do [ "$dir" = "$a" ] && ok=1; done
            if [ $ok = 0 ]; then
                echo "$file includes \"$include\", which lies above $folder"
                status=1
            fi
        done < <(sed -nE 's/^#include "([^"]+)".*/\1/p' "$file")
    done
done
[ $status = 0 ] && echo "ok: every import runs down"
exit $status
