#!/usr/bin/env bash
# Brings the translation sources (translations/*.ts) up to date with the
# texts of the program's source, with Qt's lupdate: new texts come in
# unfinished, for a translator to finish in Qt Linguist or in the file.
#   --check  changes nothing; lists every text that has no finished
#            translation (new, unfinished or no longer in the source) and
#            fails when there is one
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
lupdate="$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)"
sources=("$root/src")
# The modules below the window mark their shown texts so (src/text/shown_text.h).
aliases=(-tr-function-alias QT_TRANSLATE_NOOP+=QZ_SHOWN_TEXT)
if [[ "${1:-}" != --check ]]; then
  "$lupdate" -silent -locations none -no-obsolete "${aliases[@]}" "${sources[@]}" -ts "$root"/translations/*.ts
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for ts in "$root"/translations/*.ts; do
  cp "$ts" "$work/check.ts"
  "$lupdate" -silent -locations none "${aliases[@]}" "${sources[@]}" -ts "$work/check.ts"
  python3 - "$work/check.ts" "$(basename "$ts")" <<'PY' || status=1
import sys
import xml.etree.ElementTree as tree
missing = []
for context in tree.parse(sys.argv[1]).getroot().iter("context"):
    name = context.findtext("name")
    for message in context.iter("message"):
        translation = message.find("translation")
        kind = translation.get("type") if translation is not None else "unfinished"
        if kind in ("unfinished", "vanished", "obsolete") or not (translation.text or message.find("translation/numerusform") is not None):
            missing.append(f"  {name}: {message.findtext('source')!r} ({kind or 'empty'})")
if missing:
    print(f"{sys.argv[2]}: {len(missing)} texts without a finished translation:")
    print("\n".join(missing))
    sys.exit(1)
PY
done
exit $status
