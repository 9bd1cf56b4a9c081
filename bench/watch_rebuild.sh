#!/usr/bin/env bash
# Watch mode's rebuild after one changed icon against a full build, on the 2000-image mixed set.
#
# The full build is `tessaloom-cli build` run as a process (median of the runs); the rebuild is
# the time `build --watch` reports on its line after one image of the set is replaced by another
# picture of the same size (median of as many changes). Both write the same outputs. Target: rebuild <= 0.3 x full.
#
# Settings through the environment:
#   TL_BENCH_WORK  scratch folder for the corpus and outputs (/tmp/tessaloom-watch-bench)
#   TL_BENCH_CLI   the tessaloom-cli to time (<repo>/build/src/cli/tessaloom-cli)
#   TL_BENCH_RUNS  full builds and changes timed (5)
#   TL_BENCH_OUTPUTS  output options ("--css OUT/s.css --sheet-png OUT/s.png"; OUT is replaced)
#   TL_BENCH_LAYOUT   arrangement options ("--layout maxrects --max-size 8192")
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORK=${TL_BENCH_WORK:-/tmp/tessaloom-watch-bench}
CLI=${TL_BENCH_CLI:-$REPO/build/src/cli/tessaloom-cli}
RUNS=${TL_BENCH_RUNS:-5}
OUTPUTS=${TL_BENCH_OUTPUTS:-"--css OUT/s.css --sheet-png OUT/s.png"}
LAYOUT=${TL_BENCH_LAYOUT:-"--layout maxrects --max-size 8192"}
PYTHON=/usr/bin/python3   # Debian's, which has PIL

mkdir -p "$WORK"
if [ ! -d "$WORK/corpora/mixed" ]; then
    "$PYTHON" "$REPO/bench/make_corpora.py" "$WORK/corpora" >&2
fi
SET="$WORK/set"
rm -rf "$SET" "$WORK/out"
cp -r "$WORK/corpora/mixed" "$SET"
mkdir -p "$WORK/out"
read -r -a outputs <<<"${OUTPUTS//OUT/$WORK/out}"
read -r -a layout <<<"$LAYOUT"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

full_times=()
for _ in $(seq "$RUNS"); do
    start=$(date +%s.%N)
    "$CLI" build "${layout[@]}" "${outputs[@]}" "$SET"
    end=$(date +%s.%N)
    full_times+=("$(echo "$end - $start" | bc -l)")
done
full=$(printf '%s\n' "${full_times[@]}" | median)

log="$WORK/watch.log"
"$CLI" build --watch "${layout[@]}" "${outputs[@]}" "$SET" >"$log" 2>&1 &
watcher=$!
trap 'kill "$watcher" 2>/dev/null || true' EXIT
wait_lines() {  # waits (at most 120 s) until the log has $1 lines
    for _ in $(seq 1200); do
        [ "$(wc -l <"$log")" -ge "$1" ] && return 0
        sleep 0.1
    done
    echo "watch_rebuild: no rebuild line after 120 s" >&2
    cat "$log" >&2
    exit 1
}
wait_lines 1
for i in $(seq "$RUNS"); do
    # The icon repainted at its size (its colours inverted), saved by rename as editors do.
    icon="$SET/mixed-$(printf %04d "$i").png"
    "$PYTHON" -c "import sys; from PIL import Image, ImageChops
i = Image.open(sys.argv[1]).convert('RGBA'); r, g, b, a = i.split()
Image.merge('RGBA', (ImageChops.invert(r), ImageChops.invert(g), ImageChops.invert(b), a)).save(sys.argv[2], 'PNG')" \
        "$icon" "$SET/.next.png"
    mv "$SET/.next.png" "$icon"
    wait_lines $((i + 1))
done
kill "$watcher"
wait "$watcher" 2>/dev/null || true
trap - EXIT
grep -q "rebuilt" "$log" || { cat "$log" >&2; exit 1; }
rebuild=$(grep "rebuilt in" "$log" | sed 's/.* in \([0-9.]*\) s.*/\1/' | median)
decoded=$(grep "rebuilt in" "$log" | tail -1 | sed 's/.*(\(.*\))/\1/')

echo "full build (median of $RUNS): ${full} s"
echo "rebuild after one change (median of $RUNS): ${rebuild} s ($decoded)"
echo "ratio: $(echo "$rebuild / $full" | bc -l | cut -c1-5) (target <= 0.3)"
