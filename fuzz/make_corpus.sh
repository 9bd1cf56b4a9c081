#!/usr/bin/env bash
# Rebuilds the seed corpora in fuzz/corpus/ from the test fixtures and from files written by the
# project's own writers (tessaloom-cli). Run after building tessaloom-cli:
#   fuzz/make_corpus.sh path/to/tessaloom-cli
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build/src/cli/tessaloom-cli}
out=fuzz/corpus
rm -rf "$out"
mkdir -p "$out"

# One decode target per input format, each seeded with the good fixtures of its format.
for target in fuzz/decode_*_fuzzer.cpp; do
  fmt=$(basename "$target" .cpp)
  fmt=${fmt#decode_}
  fmt=${fmt%_fuzzer}
  dir="$out/decode_${fmt}_fuzzer"
  mkdir -p "$dir"
  for f in tests/data/images/good/${fmt}_*; do
    case "$f" in *.pam) continue ;; esac
    cp "$f" "$dir/"
  done
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/data/images/good/png_pil_rgba.png "$work/one.png"
cp tests/data/images/good/gif_pil_transparent.gif "$work/two.gif"
cp tests/data/images/good/bmp_24bit.bmp "$work/three-3.bmp"
"$cli" build --pad 2 --extra-css 'cursor:pointer;' \
  --zip "$work/package.zip" --css-gz "$work/style.css.gz" --project "$work/sheet.tlp" \
  "$work/one.png" "$work/two.gif" "$work/three-3.bmp"

mkdir -p "$out/pak_archive_fuzzer" "$out/project_open_fuzzer" "$out/xml_reader_fuzzer" \
  "$out/gzip_update_fuzzer" "$out/zip_update_fuzzer"
cp "$work/sheet.tlp" tests/data/projects/earlier_writer.tlp "$out/pak_archive_fuzzer/"
cp "$work/sheet.tlp" tests/data/projects/earlier_writer.tlp "$out/project_open_fuzzer/"
# The description document is the last entry: its bytes run from the last record's offset.
/usr/bin/python3 - "$work/sheet.tlp" "$out/xml_reader_fuzzer/layers.xml" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
offset, size = struct.unpack_from('<ii', data, 4)
rec = data[offset + size - 128: offset + size]
start, length = struct.unpack_from('<ii', rec, 120)
open(sys.argv[2], 'wb').write(data[start:start + length])
PY
cp "$work/style.css.gz" "$out/gzip_update_fuzzer/"
printf 'two members' | gzip -c >> "$out/gzip_update_fuzzer/style.css.gz"
cp "$work/package.zip" "$out/zip_update_fuzzer/"
du -sh "$out"
