#!/usr/bin/env bash
# Sets two builds of tessaloom-cli against each other on the peer corpora: for every corpus and
# output, whether the two write the same bytes, their peak memory, and their time in alternating
# runs (bench/paired_ratio.py), which keeps a busy machine's drift out of the ratio. Also the
# start-up (--version). For a change that must not cost speed: run the binary from before it
# against the one after.
#
#   bench/compare_builds.sh OLD_CLI NEW_CLI
#
# Settings through the environment:
#   TL_BENCH_WORK    scratch folder for corpora and outputs (/tmp/tessaloom-bench)
#   TL_BENCH_RUNS    alternating pairs per command (10)
#   TL_BENCH_CORPORA which sets to run ("icons mixed large")
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OLD=$(realpath "$1") NEW=$(realpath "$2")
WORK=${TL_BENCH_WORK:-/tmp/tessaloom-bench}
RUNS=${TL_BENCH_RUNS:-10}
CORPORA=${TL_BENCH_CORPORA:-"icons mixed large"}
PYTHON=/usr/bin/python3   # Debian's, which has PIL
export SOURCE_DATE_EPOCH=1700000000

if [ ! -f "$WORK/corpora/.complete" ]; then
    rm -rf "$WORK/corpora"
    $PYTHON "$REPO/bench/make_corpora.py" "$WORK/corpora" >&2
    touch "$WORK/corpora/.complete"
fi

# The outputs of compare_peers.sh: the image export's PNG, the 8-bit PNG and the package.
OUTPUTS=("--png sheet.png --css sheet.css" "--sheet-png sheet.png --css sheet.css" "--zip sheet.zip")
NAMES=(png sheet-png zip)

peak_kib() {  # the median of three runs' peak resident memory
    for _ in 1 2 3; do
        /usr/bin/time -f '%M' sh -c "$1" 2>&1 >/dev/null | tail -n 1
    done | sort -n | sed -n 2p
}

printf '%-7s %-10s %-5s %9s %9s %7s %10s %10s %7s\n' corpus output same old_s new_s ratio old_KiB new_KiB ratio
for corpus in $CORPORA; do
    for i in "${!OUTPUTS[@]}"; do
        out=$WORK/compare/$corpus/${NAMES[$i]}
        rm -rf "$out" && mkdir -p "$out/old" "$out/new"
        command() { echo "cd '$out/$1' && '$2' build --width 8 --height 8 ${OUTPUTS[$i]} '$WORK/corpora/$corpus'/*.png"; }
        sh -c "$(command old "$OLD")" && sh -c "$(command new "$NEW")"
        same=yes
        for f in "$out/old"/*; do cmp -s "$f" "$out/new/$(basename "$f")" || same=NO; done
        times=$($PYTHON "$REPO/bench/paired_ratio.py" "$RUNS" "$(command new "$NEW")" "$(command old "$OLD")")
        old_kib=$(peak_kib "$(command old "$OLD")")
        new_kib=$(peak_kib "$(command new "$NEW")")
        $PYTHON - "$corpus" "${NAMES[$i]}" "$same" "$times" "$old_kib" "$new_kib" <<'PY'
import json, sys
corpus, output, same, times, old_kib, new_kib = sys.argv[1:]
t = json.loads(times)
print(f"{corpus:7} {output:10} {same:5} {t['denominator_median']:9.3f} {t['numerator_median']:9.3f} "
      f"{t['median_ratio']:7.3f} {old_kib:>10} {new_kib:>10} {int(new_kib) / int(old_kib):7.3f}")
PY
    done
done
startup=$($PYTHON "$REPO/bench/paired_ratio.py" $((RUNS * 5)) "'$NEW' --version" "'$OLD' --version")
$PYTHON - "$startup" <<'PY'
import json, sys
t = json.loads(sys.argv[1])
print(f"start-up (--version): old {t['denominator_median'] * 1000:.2f} ms, "
      f"new {t['numerator_median'] * 1000:.2f} ms, ratio {t['median_ratio']:.3f}")
PY
