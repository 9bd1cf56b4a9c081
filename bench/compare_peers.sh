#!/usr/bin/env bash
# Times tessaloom-cli against two other sprite sheet tools and a libpng floor, on the same
# three deterministic image sets, all with the same simple layout: every image stacked top to
# bottom in file-name order, no padding, a PNG sheet and a stylesheet.
#
#   glue        Debian's glue-sprite (--algorithm vertical --ordering filename)
#   spritesmith the npm registry's spritesmith-cli (top-down, unsorted)
#   tessaloom   tessaloom-cli build --png --css (the image export's PNG)
#   tl-png8     tessaloom-cli build --sheet-png --css (the code window's 8-bit PNG)
#   tl-zip      tessaloom-cli build --zip (the package: stylesheet, page and 8-bit PNG)
#   floor       bench/png_floor: bare libpng decode, stack, encode with libpng's defaults on one core
#   decode      bench/png_floor --decode-only: the bare libpng decode of the same files, one core
# tl-zip against tl-png8 is also timed in alternating runs (bench/paired_ratio.py), which keeps
# the machine's drift out of their ratio.
#
# Heavy: run it on a quiet machine, never from the test suite. Needs root for apt-get the
# first time. Settings through the environment:
#   TL_BENCH_WORK    scratch folder for corpora, outputs and results (/tmp/tessaloom-bench)
#   TL_BENCH_PEERS   where the npm peer is installed (/tmp/tessaloom-peers; never in git)
#   TL_BENCH_BUILD   build folder for tessaloom-cli (<repo>/build-bench)
#   TL_BENCH_CLI     an existing tessaloom-cli to time instead of building one
#   TL_BENCH_RUNS    timed runs per command (10), after one warm-up run
#   TL_BENCH_CORPORA which sets to run ("icons mixed large")
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORK=${TL_BENCH_WORK:-/tmp/tessaloom-bench}
PEERS=${TL_BENCH_PEERS:-/tmp/tessaloom-peers}
BUILD=${TL_BENCH_BUILD:-$REPO/build-bench}
RUNS=${TL_BENCH_RUNS:-10}
CORPORA=${TL_BENCH_CORPORA:-"icons mixed large"}
PYTHON=/usr/bin/python3   # Debian's, which has PIL

say() { printf '\n== %s\n' "$*" >&2; }

. "$REPO/bench/peers.sh"

build_tools() {
    mkdir -p "$WORK/bin"
    if [ -n "${TL_BENCH_CLI:-}" ]; then
        CLI=$TL_BENCH_CLI
    else
        say "building tessaloom-cli (Release) in $BUILD"
        cmake -S "$REPO" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSALOOM_BUILD_GUI=OFF \
            -DTESSALOOM_BUILD_TESTS=OFF >/dev/null
        cmake --build "$BUILD" --target tessaloom-cli -j"$(nproc)" >/dev/null
        CLI=$BUILD/src/cli/tessaloom-cli
    fi
    FLOOR=$WORK/bin/png_floor
    g++ -O2 -std=c++20 -o "$FLOOR" "$REPO/bench/png_floor.cpp" -lpng
}

make_corpora() {
    if [ ! -f "$WORK/corpora/.complete" ]; then
        say "making the image sets in $WORK/corpora"
        rm -rf "$WORK/corpora"
        $PYTHON "$REPO/bench/make_corpora.py" "$WORK/corpora" >&2
        touch "$WORK/corpora/.complete"
    fi
}

# The command line of each tool for one image set; all write into $out.
tool_commands() {
    local corpus=$1 out=$2
    cat >"$out/spritesmith.js" <<EOF
module.exports = {
  src: '$corpus/*.png',
  destImage: '$out/spritesmith.png',
  destCSS: '$out/spritesmith.css',
  algorithm: 'top-down',
  algorithmOpts: { sort: false },
  padding: 0
};
EOF
    NAMES=(glue spritesmith tessaloom tl-png8 tl-zip floor decode)
    COMMANDS=(
        "glue-sprite -q -f --algorithm vertical --ordering filename --img '$out/glue' --css '$out/glue' '$corpus'"
        "cd '$out' && node '$SPRITESMITH' --rc '$out/spritesmith.js'"
        # The New dialog's smallest width, so that the sheet is as narrow as the widest image
        # (but at least 32 pixels, as the sheet panel keeps it).
        "'$CLI' build --width 8 --height 8 --png '$out/tessaloom.png' --css '$out/tessaloom.css' '$corpus'/*.png"
        "'$CLI' build --width 8 --height 8 --sheet-png '$out/tl-png8.png' --css '$out/tl-png8.css' '$corpus'/*.png"
        "'$CLI' build --width 8 --height 8 --zip '$out/tl-zip.zip' '$corpus'/*.png"
        "'$FLOOR' '$out/floor.png' '$corpus'/*.png"
        "'$FLOOR' --decode-only '$corpus'/*.png"
    )
}

run_corpus() {
    local name=$1 corpus=$WORK/corpora/$1 out=$WORK/out/$1
    rm -rf "$out"
    mkdir -p "$out/glue"
    tool_commands "$corpus" "$out"
    # One run each first, which also measures peak memory: a tool that fails here is left out
    # of the timing and reported as failed, so one broken tool does not void the others.
    say "$name: peak memory"
    : >"$out/memory.txt"
    : >"$out/failed.txt"
    local args=()
    for i in "${!NAMES[@]}"; do
        if /usr/bin/time -f '%M' -o "$out/rss" sh -c "${COMMANDS[$i]}" >"$out/${NAMES[$i]}.log" 2>&1; then
            printf '%s\t%s\n' "${NAMES[$i]}" "$(tail -n 1 "$out/rss")" >>"$out/memory.txt"
            args+=(-n "${NAMES[$i]}" "${COMMANDS[$i]}")
        else
            printf '%s\t%s\n' "${NAMES[$i]}" "$(head -c 300 "$out/${NAMES[$i]}.log" | tr '\n' ' ')" >>"$out/failed.txt"
            say "$name: ${NAMES[$i]} failed: $(head -c 300 "$out/${NAMES[$i]}.log")"
        fi
    done
    say "$name: timing ($RUNS runs each)"
    hyperfine --style basic --warmup 1 --runs "$RUNS" --export-json "$out/times.json" "${args[@]}" >&2
    # The package against the sheet alone, in alternating runs: the ratio a goal is set on.
    say "$name: tl-zip against tl-png8, alternating ($((RUNS * 2)) pairs)"
    $PYTHON "$REPO/bench/paired_ratio.py" $((RUNS * 2)) "${COMMANDS[4]}" "${COMMANDS[3]}" >"$out/paired.json" ||
        rm -f "$out/paired.json"
}

report() {
    $PYTHON - "$WORK/out" $CORPORA <<'EOF'
import json, os, sys
from PIL import Image

root, corpora = sys.argv[1], sys.argv[2:]
peers = ("glue", "spritesmith")


def table(path):
    if not os.path.exists(path):
        return {}
    return dict(line.split("\t", 1) for line in open(path).read().split("\n") if line)


for corpus in corpora:
    out = os.path.join(root, corpus)
    sheets = {"glue": os.path.join("glue", corpus + ".png"), "spritesmith": "spritesmith.png",
              "tessaloom": "tessaloom.png", "tl-png8": "tl-png8.png", "tl-zip": "tl-zip.zip",
              "floor": "floor.png"}
    times = {r["command"]: r for r in json.load(open(os.path.join(out, "times.json")))["results"]}
    memory = table(os.path.join(out, "memory.txt"))
    failed = table(os.path.join(out, "failed.txt"))
    size = lambda tool: os.path.getsize(os.path.join(out, sheets[tool]))
    ratio = lambda other, median: f"{times[other]['median'] / median:.2f}x" if other in times else "-"
    print(f"\n### {corpus}\n")
    print("| tool | median s | mean ± sd s | cpu s | vs glue | vs spritesmith | vs floor | vs decode | sheet "
          "| sheet bytes | size vs glue | peak RSS MB |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for tool, result in times.items():
        median = result["median"]
        shape, sheet_bytes, glue_size = "-", "-", "-"
        if tool in sheets and sheets[tool].endswith(".png"):
            with Image.open(os.path.join(out, sheets[tool])) as image:
                shape = f"{image.size[0]}x{image.size[1]} {image.mode}"
            sheet_bytes = size(tool)
            glue_size = f"{size(tool) / size('glue'):.3f}" if "glue" in times else "-"
        elif tool in sheets:
            sheet_bytes = size(tool)
        decode = f"{median / times['decode']['median']:.2f}" if "decode" in times else "-"
        print(f"| {tool} | {median:.3f} | {result['mean']:.3f} ± {result['stddev']:.3f} | "
              f"{result['user'] + result['system']:.3f} | "
              f"{ratio('glue', median)} | {ratio('spritesmith', median)} | {ratio('floor', median)} | {decode} | "
              f"{shape} | {sheet_bytes} | {glue_size} | {int(memory[tool]) / 1024:.1f} |")
    for tool, message in failed.items():
        print(f"| {tool} | failed: {message.strip()} | | | | | | | | | |")
    timed_peers = [p for p in peers if p in times]
    if "tessaloom" in times and timed_peers and "glue" in times:
        fastest = min(timed_peers, key=lambda p: times[p]["median"])
        print()
        for form in ("tessaloom", "tl-png8", "tl-zip"):
            if form in times:
                speedup = times[fastest]["median"] / times[form]["median"]
                print(f"{form} vs fastest peer ({fastest}): {speedup:.2f}x faster (goal >= 3).")
        paired = os.path.join(out, "paired.json")
        if os.path.exists(paired):
            ratio_of_pairs = json.load(open(paired))["median_ratio"]
            print(f"tl-zip / tl-png8, alternating runs: {ratio_of_pairs:.2f} (goal <= 1.1).")
        if "tl-png8" in times and "decode" in times:
            print(f"tl-png8 / bare decode: {times['tl-png8']['median'] / times['decode']['median']:.2f} "
                  "(goal on the icons <= 1.5).")
        print(f"sheet {size('tessaloom') / size('glue'):.3f} of glue's (goal <= 1.05); peak RSS "
              f"{int(memory['tessaloom']) / int(memory['glue']):.2f} of glue's (goal <= 1).")
print("\n(\"vs X\" = X's median / this tool's median: above 1 means this tool is faster; "
      "\"vs decode\" = this tool's median / the bare decode's; "
      "cpu s = mean user + system time over all cores.)")
EOF
}

main() {
    # hyperfine and GNU time do the timing; every tool is timed, so none may be missing.
    install_peers hyperfine time
    if [ -n "$SPRITESMITH_MISSING" ]; then
        echo "compare_peers: $SPRITESMITH_MISSING" >&2
        exit 1
    fi
    build_tools
    make_corpora
    for corpus in $CORPORA; do run_corpus "$corpus"; done
    say "results (also in $WORK/out/*/times.json and memory.txt)"
    report | tee "$WORK/out/report.md"
}

main "$@"
