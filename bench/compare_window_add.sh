#!/usr/bin/env bash
# Times Add Sprite Layer in the desktop window against tessaloom-cli build --css on the same
# files, in one run (bench/window_add_bench alternates the two and compares medians):
#   50, 150 and 300 icons of 16 x 16   target: window <= 8 x cli + 0.3 s
#   the 2000 images of the mixed set   target: window <= 1.3 x cli
# The window is shown on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
#   TL_BENCH_BUILD  a build folder configured with -DTESSALOOM_BUILD_BENCHMARKS=ON (<repo>/build)
#   TL_BENCH_WORK   where the image sets are made once (/tmp/tessaloom-bench)
#   TL_BENCH_RUNS   rounds per comparison (5)
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${TL_BENCH_BUILD:-$REPO/build}
WORK=${TL_BENCH_WORK:-/tmp/tessaloom-bench}
RUNS=${TL_BENCH_RUNS:-5}

cmake --build "$BUILD" --target window_add_bench tessaloom-cli -j2 >/dev/null
if [ ! -f "$WORK/corpora/.complete" ]; then
    rm -rf "$WORK/corpora"
    /usr/bin/python3 "$REPO/bench/make_corpora.py" "$WORK/corpora" >&2
    touch "$WORK/corpora/.complete"
fi

files() { find "$WORK/corpora/$1" -name '*.png' | sort | head -n "$2"; }
run() { "$BUILD/bench/window_add_bench" --runs "$RUNS" "$@" 2>/dev/null; }

for count in 50 150 300; do
    mapfile -t icons < <(files icons "$count")
    run --factor 8 --plus 0.3 "$BUILD/src/cli/tessaloom-cli" "${icons[@]}"
done
mapfile -t mixed < <(files mixed 2000)
run --factor 1.3 "$BUILD/src/cli/tessaloom-cli" "${mixed[@]}"
