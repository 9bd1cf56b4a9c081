#!/usr/bin/env python3
"""Times two shell commands in alternation and prints the median of their paired time ratios.

A shared machine drifts by several percent within a minute; timing all runs of one command and
then all of the other (as hyperfine does) puts that drift into their ratio. Alternating puts it
into both sides of every pair instead.

    paired_ratio.py RUNS NUMERATOR_COMMAND DENOMINATOR_COMMAND
"""
import json
import statistics
import subprocess
import sys
import time


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    runs, numerator, denominator = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    timed(numerator)  # warm-up, as hyperfine does
    timed(denominator)
    pairs = [(timed(numerator), timed(denominator)) for _ in range(runs)]
    ratios = [n / d for n, d in pairs]
    print(json.dumps({"runs": runs, "median_ratio": statistics.median(ratios),
                      "numerator_median": statistics.median(n for n, _ in pairs),
                      "denominator_median": statistics.median(d for _, d in pairs)}))


if __name__ == "__main__":
    main()
