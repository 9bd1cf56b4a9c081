#!/usr/bin/python3
"""Compares the smaller sheet forms with the command-line optimisers on the same sheets.

For each image set of make_corpora.py, tessaloom-cli builds the plain 8-bit sheet PNG
(--sheet-png, every image stacked in one column); then each pair below writes a smaller form of
that sheet, process against process, and the median wall time of TL_BENCH_RUNS runs is taken:

  optimize     sheet_forms_tool optimize      vs  optipng -o2
  palette      sheet_forms_tool palette 65 90 vs  pngquant --quality 65-90
  webp         sheet_forms_tool webp          vs  cwebp -lossless -exact

When both refuse the palette at 65-90 (the sheet's colours need more), the pair runs again at
0-90, which always succeeds. The lossless outputs are read back with PIL and compared with the sheet pixel for pixel, the
colours of fully transparent pixels included. Targets: optimize at most optipng's bytes in at
most 0.25 x its time; palette within 3 % of pngquant's bytes in at most 1.2 x its time.

Keep it short on a shared machine: the big sets are cut to their first images.
Settings through the environment:
  TL_BENCH_WORK    scratch folder (/tmp/tessaloom-bench)
  TL_BENCH_BUILD   build folder (<repo>/build-bench)
  TL_BENCH_RUNS    timed runs per command (3), after one untimed run
  TL_BENCH_SETS    which sets, each NAME or NAME:COUNT ("icons mixed:150 large:15 mixed-icons:400";
                   the column of 400 mixed icons stays within WebP's 16383 pixels)
"""

import os
import resource
import shutil
import statistics
import subprocess
import sys
import time

from PIL import Image

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.environ.get("TL_BENCH_WORK", "/tmp/tessaloom-bench")
BUILD = os.environ.get("TL_BENCH_BUILD", os.path.join(REPO, "build-bench"))
RUNS = int(os.environ.get("TL_BENCH_RUNS", "3"))
SETS = os.environ.get("TL_BENCH_SETS", "icons mixed:150 large:15 mixed-icons:400").split()
PEERS = {"optipng": "optipng", "pngquant": "pngquant", "cwebp": "webp"}


def say(text):
    print(f"== {text}", file=sys.stderr, flush=True)


def install_peers():
    missing = [package for tool, package in PEERS.items() if not shutil.which(tool)]
    if missing:
        say(f"installing {' '.join(missing)}")
        subprocess.run(["apt-get", "update", "-qq"], check=True)
        subprocess.run(["apt-get", "install", "-y", "-qq", *missing], check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def build_tools():
    say(f"building tessaloom-cli and sheet_forms_tool (Release) in {BUILD}")
    launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache", "-DCMAKE_C_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
    subprocess.run(["cmake", "-S", REPO, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DTESSALOOM_BUILD_GUI=OFF", "-DTESSALOOM_BUILD_TESTS=OFF", "-DTESSALOOM_BUILD_BENCHMARKS=ON",
                    *launcher], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "--target", "tessaloom-cli", "sheet_forms_tool"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(BUILD, "src/cli/tessaloom-cli"), os.path.join(BUILD, "bench/sheet_forms_tool")


def make_corpora():
    corpora = os.path.join(WORK, "corpora")
    if not os.path.isdir(os.path.join(corpora, "mixed-icons")):
        say(f"making the image sets in {corpora}")
        shutil.rmtree(corpora, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(REPO, "bench/make_corpora.py"), corpora], check=True,
                       stdout=subprocess.DEVNULL)
    return corpora


def timed(command, output):
    """Median wall seconds and median CPU seconds (user + system) of RUNS runs, after one
    untimed run; None when that run fails (a palette that cannot reach its quality). The
    output is removed before each run (optipng will not replace a file)."""
    walls, cpus = [], []
    for run in range(RUNS + 1):
        if os.path.exists(output):
            os.remove(output)
        if run == 0:
            if subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
                return None
            continue
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        walls.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return statistics.median(walls), statistics.median(cpus)


def rgba(path):
    with Image.open(path) as image:
        return image.convert("RGBA").tobytes()


def main():
    install_peers()
    cli, tool = build_tools()
    corpora = make_corpora()
    out = os.path.join(WORK, "sheet-forms")
    os.makedirs(out, exist_ok=True)
    load_before = os.getloadavg()
    rows = []
    for entry in SETS:
        name, _, count = entry.partition(":")
        images = sorted(os.listdir(os.path.join(corpora, name)))
        images = [os.path.join(corpora, name, i) for i in images[: int(count) if count else None]]
        sheet = os.path.join(out, f"{name}.png")
        subprocess.run([cli, "build", "--width", "8", "--height", "8", "--sheet-png", sheet,
                        "--css", os.path.join(out, f"{name}.css"), *images], check=True, stdout=subprocess.DEVNULL)
        with Image.open(sheet) as image:
            shape = f"{image.size[0]}x{image.size[1]}"
        pixels = rgba(sheet)
        say(f"{name}: {len(images)} images, sheet {shape}, {os.path.getsize(sheet)} bytes")

        def target(suffix):
            path = os.path.join(out, f"{name}.{suffix}")
            if os.path.exists(path):
                os.remove(path)
            return path

        opt, optipng = target("tl-opt.png"), target("optipng.png")
        pal, pngquant = target("tl-pal.png"), target("pngquant.png")
        webp, cwebp = target("tl.webp"), target("cwebp.webp")
        pairs = [
            ("optimize", [tool, "optimize", sheet, opt], opt,
             ["optipng", "-quiet", "-o2", "-out", optipng, sheet], optipng, True),
            ("palette 65-90", [tool, "palette", "65", "90", sheet, pal], pal,
             ["pngquant", "--quality", "65-90", "--force", "--output", pngquant, sheet], pngquant, False),
            ("palette 0-90", [tool, "palette", "0", "90", sheet, pal], pal,
             ["pngquant", "--quality", "0-90", "--force", "--output", pngquant, sheet], pngquant, False),
            ("webp lossless", [tool, "webp", sheet, webp], webp,
             ["cwebp", "-quiet", "-lossless", "-exact", sheet, "-o", cwebp], cwebp, True),
        ]
        both_refused = False
        for form, ours, ours_file, peer, peer_file, lossless in pairs:
            if form == "palette 0-90" and not both_refused:
                continue
            ours_timing, peer_timing = timed(ours, ours_file), timed(peer, peer_file)
            if not ours_timing or not peer_timing:
                refused = " and ".join(n for n, t in (("ours", ours_timing), (peer[0], peer_timing)) if not t)
                rows.append((name, shape, form, peer[0], f"refused by {refused}"))
                both_refused = not ours_timing and not peer_timing
                continue
            (ours_time, ours_cpu), (peer_time, peer_cpu) = ours_timing, peer_timing
            ours_bytes, peer_bytes = os.path.getsize(ours_file), os.path.getsize(peer_file)
            identical = ("yes" if rgba(ours_file) == pixels else "NO") if lossless else "-"
            rows.append((name, shape, form, peer[0], ours_bytes, peer_bytes, ours_bytes / peer_bytes, ours_time,
                         peer_time, ours_time / peer_time, ours_cpu, peer_cpu, identical))
    load_after = os.getloadavg()

    print("| set | sheet | form | peer | ours bytes | peer bytes | bytes ratio | ours s | peer s | time ratio "
          "| ours cpu s | peer cpu s | pixels identical |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        if len(r) == 5:
            print(f"| {r[0]} | {r[1]} | {r[2]} | {r[3]} | {r[4]} | | | | | | | | |")
            continue
        print(f"| {r[0]} | {r[1]} | {r[2]} | {r[3]} | {r[4]} | {r[5]} | {r[6]:.3f} | {r[7]:.3f} | {r[8]:.3f} "
              f"| {r[9]:.2f} | {r[10]:.3f} | {r[11]:.3f} | {r[12]} |")
    print(f"\nmedian of {RUNS} runs; load average before {load_before[0]:.2f}, after {load_after[0]:.2f} "
          f"on {os.cpu_count()} cores. Ratios are ours / peer.")


if __name__ == "__main__":
    main()
