#!/usr/bin/env bash
# Checks the folders' include graph: a folder includes only its own headers
# and those of the folders it may use (the ones below it), and no chain of
# includes comes back to where it started. Prints each fault; exits 1 on any.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each folder with the folders it may use, from the bottom up.
declare -A uses=(
    [buildinfo]=""
    [decoder]=""
    [logfile]=""
    [cw]="decoder"
    [cwsim]="cw decoder"
    [receiver]="decoder cw"
    [forms]="decoder"
    [diagram]="decoder forms"
    [logplayback]="decoder logfile cw forms"
    [info]="buildinfo decoder forms"
    [listen]="decoder cw receiver"
    [app]="buildinfo decoder logfile cw forms diagram logplayback info receiver listen"
    [cli]="buildinfo decoder logfile cw"
)

faults=$(mktemp)
edges=$(mktemp)
trap 'rm -f "$faults" "$edges"' EXIT

for folder in "${!uses[@]}"; do
    while IFS= read -r file; do
        while IFS= read -r included; do
            printf '%s %s\n' "${file%.in}" "$included" >>"$edges"
            target=${included%%/*}
            if [[ $target != "$folder" && " ${uses[$folder]} " != *" $target "* ]]; then
                echo "$file includes $included: $folder does not use $target" >>"$faults"
            fi
        done < <(sed -n 's/^#include "\([^"]*\/[^"]*\)".*/\1/p' "$file")
    done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \))
done

# tsort names the files of any loop in the include graph.
if ! tsort "$edges" >/dev/null 2>"$faults.loop"; then
    grep -v 'input contains a loop' "$faults.loop" | sort -u |
        sed 's/^tsort: /include loop through /' >>"$faults"
fi
rm -f "$faults.loop"

if [[ -s $faults ]]; then
    sort "$faults"
    exit 1
fi
echo "include graph: $(wc -l <"$edges") includes between ${#uses[@]} folders, all downward, no loop"
