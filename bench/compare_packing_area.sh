#!/usr/bin/env bash
# Sheet area of tessaloom-cli's maxrects layout against two other sprite sheet tools packing
# the same files, one build each (area does not vary between runs, so nothing is timed):
#
#   tessaloom   tessaloom-cli build --layout maxrects --pad P --max-size 16384 --sheet-png --css
#   glue        Debian's glue-sprite with its default packing; --margin P/2 when P > 0, since
#               glue puts its space on every side of each image (P between neighbours, P/2 at
#               the sheet's edges), where tessaloom's --pad is only the gap between neighbours
#   spritesmith the npm registry's spritesmith-cli, algorithm binary-tree, padding P (a gap,
#               as tessaloom's); left out, and said so, when npm cannot install it
#
# P is 2 on icons-16-512 and 0 on the other sets. The sets come from bench/make_corpora.py:
# icons, mixed, large, and icons-16-512 (798 square icons of 16 to 512 pixels). The table
# gives each sheet's width x height as PIL reads it, ours / the smallest peer's area (the goal
# is <= 0.9) and each tool's fill: the images' own pixels over the sheet's.
#
# Run: bench/compare_packing_area.sh   (needs root for apt-get the first time; never from the
# test suite). Settings through the environment:
#   TL_BENCH_WORK    scratch folder for corpora, sheets and the table (/tmp/tessaloom-area)
#   TL_BENCH_PEERS   where the npm peer is installed (/tmp/tessaloom-peers; never in git)
#   TL_BENCH_BUILD   build folder for tessaloom-cli (<repo>/build)
#   TL_BENCH_CLI     an existing tessaloom-cli to use instead of building one
#   TL_BENCH_CORPORA which sets to pack ("icons mixed large icons-16-512")
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORK=${TL_BENCH_WORK:-/tmp/tessaloom-area}
PEERS=${TL_BENCH_PEERS:-/tmp/tessaloom-peers}
BUILD=${TL_BENCH_BUILD:-$REPO/build}
CORPORA=${TL_BENCH_CORPORA:-"icons mixed large icons-16-512"}
PYTHON=/usr/bin/python3   # Debian's, which has PIL

say() { printf '\n== %s\n' "$*" >&2; }

pad_for() { [ "$1" = icons-16-512 ] && echo 2 || echo 0; }

. "$REPO/bench/peers.sh"

build_cli() {
    if [ -n "${TL_BENCH_CLI:-}" ]; then
        CLI=$TL_BENCH_CLI
        return
    fi
    say "building tessaloom-cli (Release) in $BUILD"
    cmake -S "$REPO" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
    # The machine is shared: two jobs at most.
    cmake --build "$BUILD" -j2 --target tessaloom-cli >/dev/null
    CLI=$BUILD/src/cli/tessaloom-cli
}

make_corpora() {
    local name
    for name in $CORPORA; do
        if [ ! -f "$WORK/corpora/$name/.complete" ]; then
            say "making $name in $WORK/corpora"
            rm -rf "${WORK:?}/corpora/$name"
            $PYTHON "$REPO/bench/make_corpora.py" "$WORK/corpora" "$name" >&2
            touch "$WORK/corpora/$name/.complete"
        fi
    done
}

# A failed build is written down and shown in the table rather than stopping the other tools.
run() {
    local tool=$1 out=$2
    shift 2
    if ! "$@" >"$out/$tool.log" 2>&1; then
        printf '%s\t%s\n' "$tool" "$(head -c 300 "$out/$tool.log" | tr '\n' ' ')" >>"$out/failed.txt"
        say "$tool failed: $(head -c 300 "$out/$tool.log")"
    fi
}

pack_corpus() {
    local name=$1 corpus=$WORK/corpora/$1 out=$WORK/out/$1 pad
    pad=$(pad_for "$name")
    rm -rf "$out"
    mkdir -p "$out/glue"
    : >"$out/failed.txt"
    local images=("$corpus"/*.png)

    say "$name: tessaloom (pad $pad)"
    run tessaloom "$out" "$CLI" build --layout maxrects --pad "$pad" --max-size 16384 \
        --sheet-png "$out/tessaloom.png" --css "$out/tessaloom.css" "${images[@]}"

    say "$name: glue"
    local glue_space=()
    [ "$pad" -gt 0 ] && glue_space=(--margin $((pad / 2)))
    run glue "$out" glue-sprite -q -f "${glue_space[@]}" --img "$out/glue" --css "$out/glue" "$corpus"

    if [ -n "$SPRITESMITH_MISSING" ]; then
        printf '%s\t%s\n' spritesmith "$SPRITESMITH_MISSING" >>"$out/failed.txt"
        return
    fi
    say "$name: spritesmith"
    cat >"$out/spritesmith.js" <<EOF
module.exports = {
  src: '$corpus/*.png',
  destImage: '$out/spritesmith.png',
  destCSS: '$out/spritesmith.css',
  algorithm: 'binary-tree',
  padding: $pad
};
EOF
    run spritesmith "$out" sh -c "cd '$out' && node '$SPRITESMITH' --rc '$out/spritesmith.js'"
}

report() {
    $PYTHON - "$WORK" $CORPORA <<'EOF'
import glob, os, sys
from PIL import Image

work, corpora = sys.argv[1], sys.argv[2:]
peers = ("glue", "spritesmith")


def failures(out):
    path = os.path.join(out, "failed.txt")
    return dict(line.split("\t", 1) for line in open(path).read().split("\n") if line)


def sheet_size(path):
    if not os.path.exists(path):
        return None
    with Image.open(path) as image:
        return image.size


print("| corpus | pad | images | ours w x h | our area | glue w x h | glue area | spritesmith w x h "
      "| spritesmith area | ours / smallest peer (goal <= 0.9) | our fill | glue fill | spritesmith fill |")
print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
notes = []
for corpus in corpora:
    out = os.path.join(work, "out", corpus)
    images = sorted(glob.glob(os.path.join(work, "corpora", corpus, "*.png")))
    pixels = 0
    for path in images:
        with Image.open(path) as image:
            pixels += image.size[0] * image.size[1]
    sheets = {"tessaloom": os.path.join(out, "tessaloom.png"),
              "glue": os.path.join(out, "glue", corpus + ".png"),
              "spritesmith": os.path.join(out, "spritesmith.png")}
    failed = failures(out)
    sizes = {tool: None if tool in failed else sheet_size(path) for tool, path in sheets.items()}
    area = {tool: s[0] * s[1] for tool, s in sizes.items() if s}
    cell = lambda tool: (f"{sizes[tool][0]} x {sizes[tool][1]}", f"{area[tool]:,}") if tool in area \
        else ("-", "failed" if tool in failed else "-")
    fill = lambda tool: f"{pixels / area[tool]:.3f}" if tool in area else "-"
    peer_areas = [area[p] for p in peers if p in area]
    if "tessaloom" in area and peer_areas:
        smallest = min(p for p in peers if p in area and area[p] == min(peer_areas))
        ratio = f"{area['tessaloom'] / min(peer_areas):.3f} ({smallest})"
    else:
        ratio = "-"
    pad = "2" if corpus == "icons-16-512" else "0"
    print(f"| {corpus} | {pad} | {len(images)} | {' | '.join(cell('tessaloom'))} | {' | '.join(cell('glue'))} | "
          f"{' | '.join(cell('spritesmith'))} | {ratio} | {fill('tessaloom')} | {fill('glue')} | "
          f"{fill('spritesmith')} |")
    for tool, message in failed.items():
        notes.append(f"{corpus}: {tool} left out: {message.strip()}")
print("\n(fill = the images' own pixels / the sheet's pixels; padding and margins count as unfilled.)")
for note in notes:
    print(note)
EOF
}

main() {
    install_peers
    build_cli
    make_corpora
    for corpus in $CORPORA; do pack_corpus "$corpus"; done
    say "results (also in $WORK/out/report.md)"
    report | tee "$WORK/out/report.md"
}

main "$@"
