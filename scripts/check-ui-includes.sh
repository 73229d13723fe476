#!/usr/bin/env bash
# Checks the windows' include graph under src/ui:
#  - no include circle: a file's class (foo.h and foo.cpp together) never reaches
#    itself again through the headers it includes;
#  - no feature folder (everything but app/) includes mainform.h: features talk to
#    the main window through the shell interface (uishell.h).
#   scripts/check-ui-includes.sh [ROOT]     ROOT holds src/ui (default: this checkout)
# Prints each problem and exits with 1 when there is any.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
ui="$root/src/ui"
[ -d "$ui" ] || {
    echo "no src/ui under $root" >&2
    exit 2
}

declare -A local_header
while IFS= read -r path; do
    local_header["${path##*/}"]=1
done < <(find "$ui" -name '*.h')

problems=0
edges=""
while IFS= read -r file; do
    from="${file##*/}"
    from="${from%.*}"
    folder="${file%/*}"
    folder="${folder##*/}"
    while IFS= read -r included; do
        name="${included##*/}"
        [ -n "${local_header[$name]:-}" ] || continue
        to="${name%.h}"
        if [ "$to" = mainform ] && [ "$folder" != app ]; then
            echo "feature file includes mainform.h: ${file#"$root"/}"
            problems=1
        fi
        [ "$to" != "$from" ] && edges+="$from $to"$'\n'
    done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$file")
done < <(find "$ui" \( -name '*.h' -o -name '*.cpp' \) | sort)

# tsort names the members of every loop it has to break, one loop after another.
if ! loops="$(printf '%s' "$edges" | tsort 2>&1 >/dev/null)"; then
    printf '%s\n' "$loops" | awk '
        /input contains a loop/ { if (line != "") print line; line = "include circle in src/ui:"; next }
        /^tsort: / { sub(/^tsort: /, ""); line = line " " $0 }
        END { if (line != "") print line }'
    problems=1
fi
exit "$problems"
