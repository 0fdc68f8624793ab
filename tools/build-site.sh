#!/usr/bin/env bash
# Builds the sample documentation set from its sources under site/ into BUILD_DIR/site:
#   doc/      qncpp.zip (stored members, Info-ZIP zip -0), qncpp.nav and qncpp.tch (navigation
#             database and file-name index), quickref.pdf, qnccgi.cat (message catalog)
#   samples/  the sample folders (the samples directory)
#   install/  the development environment's install directory with its set-up script
# The file names are those of the qnczolv edition, the one that lists sample folders.
# Usage: tools/build-site.sh [BUILD_DIR]   (default: build)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mkdir -p "${1:-$repo/build}" && cd "${1:-$repo/build}" && pwd)"
out="$build/site"
src="$repo/site"

navbuild="${NAVBUILD:-}"
if [ -z "$navbuild" ]; then
  for candidate in "$repo/tools/navbuild.py" "$repo/tests/tools/navbuild.py"; do
    if [ -f "$candidate" ]; then navbuild="$candidate"; break; fi
  done
fi
[ -n "$navbuild" ] || { echo "build-site: the navigation database builder navbuild.py is missing" >&2; exit 1; }
for tool in zip python3 gencat; do
  command -v "$tool" >/dev/null || { echo "build-site: $tool is needed (apt-get install zip python3 libc-bin)" >&2; exit 1; }
done

rm -rf "$out"
mkdir -p "$out/doc" "$out/stage"

# The archive's members: the pages as they are, the banner pages made from their list, the
# frameset pages (the pages that hold the frame-targets mark) with the frame-target script
# written into them, and the images made from their pixel sources.
cp -R "$src/doc/." "$out/stage/"
python3 "$repo/tools/site_assets.py" banners "$src/banners.txt" "$src/banner.htm" "$out/stage"
grep -rl --include='*.htm' '<!-- frame-targets -->' "$out/stage" | while IFS= read -r frameset; do
  python3 - "$frameset" "$src/frame-targets.js" <<'PY'
import sys
page, script = sys.argv[1], open(sys.argv[2]).read()
text = open(page).read().replace("<!-- frame-targets -->", "<script>\n" + script + "</script>")
open(page, "w").write(text)
PY
done
mkdir -p "$out/stage/images"
for picture in "$src"/images/*.txt; do
  name="$(basename "$picture" .txt)"
  python3 "$repo/tools/site_assets.py" gif "$picture" "$out/stage/images/$name.gif"
done
(cd "$out/stage" && zip -q -0 -X -D -r "$out/doc/qncpp.zip" .)

python3 "$navbuild" "$src/navtree.txt" "$out/doc/qncpp.nav" "$out/doc/qncpp.tch"
python3 "$repo/tools/site_assets.py" pdf "$src/pdf/quickref.txt" "$out/doc/quickref.pdf"

# gencat exits with 1 on a mere warning: judge by the catalog it wrote.
LANG=C.UTF-8 gencat --new "$out/doc/qnccgi.cat" "$repo/catalog/messages.msg" || true
[ -s "$out/doc/qnccgi.cat" ] || { echo "build-site: gencat wrote no catalog" >&2; exit 1; }

cp -R "$src/samples" "$out/samples"
cp -R "$src/install" "$out/install"
rm -rf "$out/stage"
echo "build-site: $out ($(du -sk "$out" | cut -f1) KB)"
