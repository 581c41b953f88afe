#!/usr/bin/env bash
# Checks the German and English help pages and the English interface texts.
#
# - each of the 16 help topics exists as help/HTML/<topic>.html and
#   helpE/HTML/<topic>.html, is not empty and declares <meta charset="utf-8">;
# - every relative link (href/src) in every page of help/ and helpE/ points to
#   an existing file;
# - lang/texts_eng.inc holds exactly the same set of text numbers as
#   lang/texts_ger.inc.
#
# Usage: help_pages_test.sh [source-root]   (default: two levels above this script)
# Exits 0 on success; otherwise prints one line with the reason and exits 1.

set -u

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"

fail() {
    echo "FAIL: $*"
    exit 1
}

topics="start maindialoque filewindow tree player coveradministration coversearch
details editfilenames edittree convertoptions toplists randomplayoptions
scanreminder scanlog scanpath"

count=0
for dir in help helpE; do
    for t in $topics; do
        page="$root/$dir/HTML/$t.html"
        [ -f "$page" ] || fail "missing help page $dir/HTML/$t.html"
        [ -s "$page" ] || fail "empty help page $dir/HTML/$t.html"
        grep -qi '<meta charset="utf-8">' "$page" \
            || fail "$dir/HTML/$t.html has no <meta charset=\"utf-8\">"
        count=$((count + 1))
    done
done
[ "$count" -eq 32 ] || fail "expected 32 help pages, checked $count"

# Every relative link of every HTML page under help/ and helpE/.
while IFS= read -r -d '' page; do
    pagedir="$(dirname "$page")"
    # href="..." and src="..." values, one per line
    links="$(grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="//; s/"$//')"
    while IFS= read -r link; do
        [ -n "$link" ] || continue
        case "$link" in
            \#*) continue ;;                                  # anchor in the same page
            *://*|mailto:*|data:*|javascript:*) continue ;;   # not a relative link
            /*) fail "${page#"$root"/} uses an absolute link: $link" ;;
        esac
        target="${link%%#*}"
        target="${target%%\?*}"
        [ -n "$target" ] || continue
        [ -f "$pagedir/$target" ] \
            || fail "${page#"$root"/} links to missing file: $link"
    done <<< "$links"
done < <(find "$root/help" "$root/helpE" -type f -name '*.html' -print0)

# Text numbers of both language files.
ger="$root/lang/texts_ger.inc"
eng="$root/lang/texts_eng.inc"
[ -f "$ger" ] || fail "missing lang/texts_ger.inc"
[ -f "$eng" ] || fail "missing lang/texts_eng.inc"

ids() {
    grep -oE '^[[:space:]]*\{[[:space:]]*[0-9]+[[:space:]]*,' "$1" | tr -dc '0-9\n' | sort -n
}
ger_ids="$(ids "$ger")"
eng_ids="$(ids "$eng")"
[ -n "$ger_ids" ] || fail "no text numbers found in lang/texts_ger.inc"
if [ "$ger_ids" != "$eng_ids" ]; then
    only_ger="$(comm -23 <(echo "$ger_ids" | sort) <(echo "$eng_ids" | sort) | tr '\n' ' ')"
    only_eng="$(comm -13 <(echo "$ger_ids" | sort) <(echo "$eng_ids" | sort) | tr '\n' ' ')"
    dups="$(echo "$eng_ids" | uniq -d | tr '\n' ' ')"
    fail "text numbers differ: only German: [${only_ger% }] only English: [${only_eng% }] duplicated in English: [${dups% }]"
fi

echo "OK: 32 help pages, links resolve, $(echo "$eng_ids" | wc -l) English texts match the German numbers"
exit 0
