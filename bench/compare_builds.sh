#!/usr/bin/env bash
# Times two tessaloom-cli binaries against each other on the peer image sets, in alternating
# runs (bench/paired_ratio.py), and measures each one's peak memory: the check that a change to
# the machinery costs no speed or memory that users see.
#
#   compare_builds.sh BEFORE_CLI AFTER_CLI
#
# Prints one row per image set and output: median seconds and peak RSS (median of
# TL_BENCH_MEMORY_RUNS runs) of each, and the median of the paired ratios after / before.
# Settings through the environment:
#   TL_BENCH_CORPORA_DIR  where the image sets are (/tmp/tessaloom-bench/corpora, as
#                         bench/compare_peers.sh makes them with bench/make_corpora.py)
#   TL_BENCH_CORPORA      which sets ("icons mixed large")
#   TL_BENCH_OUTPUTS      which outputs ("png sheet-png zip")
#   TL_BENCH_PAIRS        alternating pairs per row (10)
#   TL_BENCH_MEMORY_RUNS  runs per binary for the peak memory (3)
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BEFORE=$1
AFTER=$2
CORPORA_DIR=${TL_BENCH_CORPORA_DIR:-/tmp/tessaloom-bench/corpora}
CORPORA=${TL_BENCH_CORPORA:-"icons mixed large"}
OUTPUTS=${TL_BENCH_OUTPUTS:-"png sheet-png zip"}
PAIRS=${TL_BENCH_PAIRS:-10}
MEMORY_RUNS=${TL_BENCH_MEMORY_RUNS:-3}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# The command of one output, as bench/compare_peers.sh runs it.
command_for() {
    local cli=$1 output=$2 corpus=$3 side=$4
    case $output in
        png) echo "'$cli' build --width 8 --height 8 --png '$OUT/$side.png' --css '$OUT/$side.css' '$corpus'/*.png" ;;
        sheet-png) echo "'$cli' build --width 8 --height 8 --sheet-png '$OUT/$side.png' --css '$OUT/$side.css' '$corpus'/*.png" ;;
        zip) echo "'$cli' build --width 8 --height 8 --zip '$OUT/$side.zip' '$corpus'/*.png" ;;
        *) echo "compare_builds: unknown output $output" >&2; exit 2 ;;
    esac
}

peak_kib() {
    local runs=()
    for _ in $(seq "$MEMORY_RUNS"); do
        /usr/bin/time -f '%M' -o "$OUT/rss" sh -c "$1" >/dev/null 2>&1
        runs+=("$(tail -n 1 "$OUT/rss")")
    done
    printf '%s\n' "${runs[@]}" | sort -n | sed -n "$(((MEMORY_RUNS + 1) / 2))p"
}

printf '| set | output | before s | after s | after/before (paired) | before MiB | after MiB | after/before |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for name in $CORPORA; do
    corpus=$CORPORA_DIR/$name
    for output in $OUTPUTS; do
        before=$(command_for "$BEFORE" "$output" "$corpus" before)
        after=$(command_for "$AFTER" "$output" "$corpus" after)
        paired=$(python3 "$REPO/bench/paired_ratio.py" "$PAIRS" "$after" "$before")
        memBefore=$(peak_kib "$before")
        memAfter=$(peak_kib "$after")
        python3 - "$name" "$output" "$paired" "$memBefore" "$memAfter" <<'PY'
import json, sys
name, output, paired, before, after = sys.argv[1], sys.argv[2], json.loads(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
print(f"| {name} | {output} | {paired['denominator_median']:.3f} | {paired['numerator_median']:.3f} | "
      f"{paired['median_ratio']:.3f} | {before / 1024:.1f} | {after / 1024:.1f} | {after / before:.3f} |")
PY
    done
done
