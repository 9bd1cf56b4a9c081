#!/usr/bin/python3
"""Checks the stylesheet options in headless Chromium, on packages the real tessaloom-cli builds:
a hovered block (the pseudo-state forced through the DevTools protocol) shows its hover sprite;
at device scale factor 2 every block shows the @2x sheet's pixels exactly; a percent-positioned
block at twice its width shows its sprite scaled; the cache-busted address loads; and a WebP
package shows exactly as the PNG one.

Exit codes: 0 every check passed, 1 a mismatch or an error, 77 Chromium is not installed.
"""

import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zipfile
from base64 import b64decode
from io import BytesIO

from PIL import Image  # Debian's python3-pil

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_in_browser import SKIP, CheckFailed, DevTools, find_chromium  # noqa: E402

RED, GREEN, BLUE, YELLOW = (255, 0, 0, 255), (0, 160, 0, 255), (0, 0, 255, 255), (250, 220, 0, 255)

# Waits for every background image of the page to decode and for two painted frames, then
# returns each block's box and its computed background image.
MEASURE = """
(async selector => {
  const blocks = [...document.querySelectorAll(selector)];
  for (const b of blocks) {
    const m = /url\\("(.*)"\\)/.exec(getComputedStyle(b).backgroundImage);
    if (!m) throw new Error('no background image on ' + b.className);
    const image = new Image();
    image.src = m[1];
    try { await image.decode(); } catch (e) { throw new Error(m[1] + ' could not be loaded'); }
  }
  await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));
  return JSON.stringify(blocks.map(b => {
    const r = b.getBoundingClientRect();
    return {cls: b.className, x: r.left, y: r.top, w: r.width, h: r.height,
            image: getComputedStyle(b).backgroundImage};
  }));
})(%s)
"""


def solid(width, height, colour):
    return Image.new("RGBA", (width, height), colour)


def write_inputs(folder):
    solid(4, 4, RED).save(os.path.join(folder, "btn.png"))
    solid(4, 4, GREEN).save(os.path.join(folder, "btn__hover.png"))
    # Two colours side by side, so that scaling and doubling show where each pixel went.
    bar = solid(6, 2, BLUE)
    for x in range(3, 6):
        for y in range(2):
            bar.putpixel((x, y), YELLOW)
    bar.save(os.path.join(folder, "bar.png"))
    # A companion unlike its sprite doubled: four quadrants.
    companion = solid(8, 8, RED)
    for x in range(8):
        for y in range(8):
            companion.putpixel((x, y), [RED, BLUE, YELLOW, GREEN][(x >= 4) + 2 * (y >= 4)])
    companion.save(os.path.join(folder, "btn@2x.png"))


def build(cli, folder, name, options):
    images = ["btn.png", "btn@2x.png", "btn__hover.png", "bar.png"] if "--retina" in options else [
        "btn.png", "btn__hover.png", "bar.png"]
    result = subprocess.run([cli, "build", "--zip", name + ".zip"] + options + images, cwd=folder,
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise CheckFailed("%s: tessaloom-cli failed: %s" % (name, result.stderr))
    out = os.path.join(folder, name)
    with zipfile.ZipFile(os.path.join(folder, name + ".zip")) as archive:
        archive.extractall(out)
        names = archive.namelist()
    return out, names


def write_page(folder, body, extra_style=""):
    path = os.path.join(folder, "check.html")
    with open(path, "w") as f:
        f.write('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><link rel="stylesheet" href="sprites.css">'
                "<style>body{margin:0} span{margin:4px} %s</style></head><body>%s</body></html>\n"
                % (extra_style, body))
    return pathlib.Path(path).as_uri()


def show(browser, url, scale=1, hover_selector=None, blocks_selector="body span"):
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 200, "height": 200, "deviceScaleFactor": scale, "mobile": False})
    browser.call("Page.navigate", {"url": url})
    browser.wait_event("Page.loadEventFired")
    if hover_selector:
        browser.call("DOM.enable")
        browser.call("CSS.enable")
        root = browser.call("DOM.getDocument")["root"]["nodeId"]
        node = browser.call("DOM.querySelector", {"nodeId": root, "selector": hover_selector})["nodeId"]
        browser.call("CSS.forcePseudoState", {"nodeId": node, "forcedPseudoClasses": ["hover"]})
    blocks = json.loads(browser.evaluate(MEASURE % json.dumps(blocks_selector)))
    shot = browser.call("Page.captureScreenshot", {"format": "png", "fromSurface": True}, timeout=60)
    return blocks, Image.open(BytesIO(b64decode(shot["data"]))).convert("RGBA")


def expect_pixels(problems, what, shot, block, scale, expected):
    """expected(i, j) gives the colour of device pixel (i, j) of the block."""
    left, top = round(block["x"] * scale), round(block["y"] * scale)
    width, height = round(block["w"] * scale), round(block["h"] * scale)
    wrong = []
    for j in range(height):
        for i in range(width):
            have, want = shot.getpixel((left + i, top + j)), expected(i, j)
            if have[:3] != want[:3]:
                wrong.append("(%d,%d) is %s, wanted %s" % (i, j, have[:3], want[:3]))
    if wrong:
        problems.append("%s: %d pixels differ; first: %s" % (what, len(wrong), "; ".join(wrong[:4])))
    else:
        print("%s: %dx%d device pixels match" % (what, width, height))


def check_all(browser, cli, folder):
    problems = []
    write_inputs(folder)
    bar = Image.open(os.path.join(folder, "bar.png")).convert("RGBA")
    companion = Image.open(os.path.join(folder, "btn@2x.png")).convert("RGBA")

    # Hover and the @2x sheet.
    out, names = build(cli, folder, "retina", ["--states", "--retina"])
    if "sprite@2x.png" not in names:
        problems.append("the retina package holds %s" % names)
    url = write_page(out, '<span class="sprite-btn" id="b"></span><span class="sprite-bar"></span>')
    blocks, shot = show(browser, url)
    expect_pixels(problems, "btn at rest", shot, blocks[0], 1, lambda i, j: RED)
    blocks, shot = show(browser, url, hover_selector="#b")
    expect_pixels(problems, "btn hovered", shot, blocks[0], 1, lambda i, j: GREEN)
    blocks, shot = show(browser, url, scale=2)
    expect_pixels(problems, "btn at scale 2", shot, blocks[0], 2, lambda i, j: companion.getpixel((i, j)))
    expect_pixels(problems, "bar at scale 2", shot, blocks[1], 2, lambda i, j: bar.getpixel((i // 2, j // 2)))

    # Percent positions: a block twice as large shows its sprite twice as large.
    out, _ = build(cli, folder, "percent", ["--percent"])
    url = write_page(out, '<span class="sprite-bar"></span><span class="sprite-bar" id="big"></span>',
                     "#big{width:12px;height:4px;image-rendering:pixelated}")
    blocks, shot = show(browser, url)
    expect_pixels(problems, "percent bar", shot, blocks[0], 1, lambda i, j: bar.getpixel((i, j)))
    expect_pixels(problems, "percent bar at twice its size", shot, blocks[1], 1,
                  lambda i, j: bar.getpixel((i // 2, j // 2)))

    # The cache-busted name loads (the measuring script decodes each block's image first).
    out, names = build(cli, folder, "busted", ["--cache-bust", "name"])
    image = [n for n in names if n.startswith("sprite.") and n.endswith(".png")]
    url = write_page(out, '<span class="sprite-bar"></span>')
    blocks, shot = show(browser, url)
    if len(image) != 1 or image[0] == "sprite.png" or image[0] not in blocks[0]["image"]:
        problems.append("cache busting: the package holds %s, the block shows %s" % (names, blocks[0]["image"]))
    expect_pixels(problems, "cache-busted bar", shot, blocks[0], 1, lambda i, j: bar.getpixel((i, j)))
    page = pathlib.Path(out, "sprites.html").as_uri()
    blocks, shot = show(browser, page, blocks_selector="body > div")
    expect_pixels(problems, "cache-busted package page, bar", shot, blocks[2], 1, lambda i, j: bar.getpixel((i, j)))

    # A WebP package shows exactly as the PNG one.
    shots = {}
    for form in ("png", "webp"):
        out, names = build(cli, folder, form, ["--package-image", form])
        if "sprite." + form not in names:
            problems.append("the %s package holds %s" % (form, names))
        body = '<span class="sprite-btn"></span><span class="sprite-btn__hover"></span><span class="sprite-bar"></span>'
        for page, selector in ((write_page(out, body), "body span"),
                               (pathlib.Path(out, "sprites.html").as_uri(), "body > div")):
            blocks, shots[form, selector] = show(browser, page, blocks_selector=selector)
            if not all(("sprite." + form) in b["image"] for b in blocks):
                problems.append("the %s package's blocks show %s" % (form, [b["image"] for b in blocks]))
    for selector, page in (("body span", "a page on its stylesheet"), ("body > div", "its sprites.html")):
        if shots["png", selector].tobytes() != shots["webp", selector].tobytes():
            problems.append("the WebP package does not show exactly as the PNG one in %s" % page)
        else:
            print("WebP package: %s shows exactly as with the PNG package" % page)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="the tessaloom-cli program")
    parser.add_argument("--work-dir", required=True)
    options = parser.parse_args()
    chromium = os.environ.get("TL_CHROMIUM") or find_chromium()
    if not chromium:
        print("SKIPPED: Chromium is not installed (Debian package 'chromium').")
        return SKIP
    work_dir = os.path.abspath(options.work_dir)
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    profile = tempfile.mkdtemp(prefix="tl-chromium-profile-")
    browser = DevTools(chromium, profile, os.path.join(work_dir, "chromium.log"))
    try:
        browser.attach_to_page()
        problems = check_all(browser, options.cli, work_dir)
    except (CheckFailed, OSError, ValueError, KeyError, IndexError, zipfile.BadZipFile) as error:
        problems = ["%s: %s" % (type(error).__name__, error)]
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
