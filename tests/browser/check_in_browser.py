#!/usr/bin/python3
"""Opens the generated page and a page built on the generated stylesheet in headless Chromium
and checks, pixel by pixel, that every block shows its sprite.

The fixture program writes one or more ZIP packages plus, for each sprite, its own pixels
(raw RGBA) and where it lies on the sheet. For every package this script unpacks the archive,
loads "sprites.html" and a small page that puts each class of "sprites.css" on an element,
takes a screenshot and compares each block with the sprite composed over the white page. It also
checks that "sprites.css" parses into one rule per sprite whose selector is the browser's own
escape of the sprite's class, and that no script from the extra code runs in either page.

Exit codes: 0 all blocks match, 1 a mismatch or an error, 77 Chromium is not installed (the
test is then reported as skipped, never as passed).
"""

import argparse
import ctypes
import fcntl
import html
import json
import os
import pathlib
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from base64 import b64decode
from io import BytesIO

from PIL import Image  # Debian's python3-pil

SKIP = 77
PACKAGE_ENTRIES = ("sprites.css", "sprites.html", "sprite.png")
STYLESHEET_PAGE = "stylesheet_check.html"
PR_SET_PDEATHSIG = 1
CHROMIUM_CANDIDATES = ("/usr/bin/chromium", "/usr/lib/chromium/chromium")


class CheckFailed(Exception):
    pass


def find_chromium():
    for candidate in CHROMIUM_CANDIDATES:
        if os.access(candidate, os.X_OK):
            return candidate
    return shutil.which("chromium")


class DevTools:
    """The browser's DevTools protocol over the two pipes Chromium opens as fds 3 and 4.

    Using the pipe instead of a debugging port keeps the browser off the network entirely and
    needs no client library beyond the standard one.
    """

    def __init__(self, chromium, profile_dir, log_path):
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def wire_child_fds():
            # Move both ends out of the way first: one of them may already sit on fd 3 or 4.
            read_end = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
            write_end = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)
            # A test runner that kills this script on a timeout must not leave the browser behind.
            ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)

        args = [
            chromium,
            "--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--force-color-profile=srgb",
            "--force-device-scale-factor=1",
            "--hide-scrollbars",
            "--disable-quic",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-extensions",
            "--disable-dev-shm-usage",
            "--mute-audio",
            "--window-size=1024,768",
            "--user-data-dir=" + profile_dir,
            "--remote-debugging-pipe",
            "about:blank",
        ]
        self._log = open(log_path, "wb")
        self.process = subprocess.Popen(
            args,
            stdin=subprocess.DEVNULL,
            stdout=self._log,
            stderr=subprocess.STDOUT,
            pass_fds=(3, 4),
            preexec_fn=wire_child_fds,
        )
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next_id = 0
        self._messages = queue.Queue()
        self._events = []
        self._reader = threading.Thread(target=self._read_messages, daemon=True)
        self._reader.start()
        self.session = None

    def _read_messages(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                self._messages.put(None)
                return
            pending += chunk
            while b"\0" in pending:
                raw, pending = pending.split(b"\0", 1)
                self._messages.put(json.loads(raw))

    def _next_message(self, deadline):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise CheckFailed("the browser did not answer in time")
        try:
            message = self._messages.get(timeout=remaining)
        except queue.Empty:
            raise CheckFailed("the browser did not answer in time") from None
        if message is None:
            raise CheckFailed("the browser closed its DevTools pipe (exit code %s)" % self.process.poll())
        return message

    def call(self, method, params=None, timeout=30, session=True):
        self._next_id += 1
        request = {"id": self._next_id, "method": method, "params": params or {}}
        if session and self.session:
            request["sessionId"] = self.session
        os.write(self._to_browser, json.dumps(request).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            message = self._next_message(deadline)
            if message.get("id") == self._next_id:
                if "error" in message:
                    raise CheckFailed("%s failed: %s" % (method, message["error"]))
                return message["result"]
            if "method" in message:
                self._events.append(message)

    def wait_event(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for index, event in enumerate(self._events):
                if event["method"] == method:
                    del self._events[index]
                    return event
            self._events.append(self._next_message(deadline))

    def attach_to_page(self):
        targets = self.call("Target.getTargets", session=False)["targetInfos"]
        pages = [t for t in targets if t["type"] == "page"]
        if pages:
            target_id = pages[0]["targetId"]
        else:
            target_id = self.call("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.call(
            "Target.attachToTarget", {"targetId": target_id, "flatten": True}, session=False
        )["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")

    def evaluate(self, expression, timeout=30):
        result = self.call(
            "Runtime.evaluate",
            {"expression": expression, "returnByValue": True, "awaitPromise": True},
            timeout=timeout,
        )
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CheckFailed("page script failed: %s" % text)
        return result["result"].get("value")

    def close(self):
        try:
            os.write(self._to_browser, json.dumps({"id": 0, "method": "Browser.close"}).encode() + b"\0")
        except OSError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self._to_browser)
        self._log.close()


# Waits until the sheet image is decoded and two frames were painted, then returns the
# bounding box and the computed background of every element the selector finds.
MEASURE_SCRIPT = """
(async () => {
  const sheet = new Image();
  sheet.src = 'sprite.png';
  try { await sheet.decode(); } catch (e) { throw new Error('sprite.png could not be loaded'); }
  await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));
  const blocks = [...document.querySelectorAll(%s)].map(element => {
    const box = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    return {x: box.left + scrollX, y: box.top + scrollY, width: box.width, height: box.height,
            position: style.backgroundPosition, image: style.backgroundImage};
  });
  return JSON.stringify({blocks, sheet: [sheet.naturalWidth, sheet.naturalHeight],
                         page: [document.documentElement.scrollWidth,
                                document.documentElement.scrollHeight],
                         injected: window.injected !== undefined});
})()
"""


# The rules of a stylesheet text as the browser parses them, and each sprite's class as the
# browser itself escapes it into a selector. (A page from a file may not read the rules of the
# stylesheet it links, so the text is handed over.)
RULES_SCRIPT = """
((text, classes) => {
  const sheet = new CSSStyleSheet();
  sheet.replaceSync(text);
  return JSON.stringify({
    rules: [...sheet.cssRules].map(r => [r.selectorText, r.style.backgroundPosition]),
    selectors: classes.map(c => '.' + CSS.escape(c)),
  });
})(%s, %s)
"""


def open_and_measure(browser, url, selector):
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": 1024, "height": 768, "deviceScaleFactor": 1, "mobile": False})
    browser.call("Page.navigate", {"url": url})
    browser.wait_event("Page.loadEventFired")
    measured = json.loads(browser.evaluate(MEASURE_SCRIPT % json.dumps(selector)))
    # Make the viewport as large as the page so one screenshot holds every block unscrolled.
    width, height = measured["page"]
    browser.call("Emulation.setDeviceMetricsOverride",
                 {"width": max(width, 1024), "height": max(height, 1), "deviceScaleFactor": 1, "mobile": False})
    measured = json.loads(browser.evaluate(MEASURE_SCRIPT % json.dumps(selector)))
    shot = browser.call("Page.captureScreenshot", {"format": "png", "fromSurface": True}, timeout=60)
    screenshot = Image.open(BytesIO(b64decode(shot["data"]))).convert("RGB")
    return measured, screenshot


def over_white(pixel):
    r, g, b, a = pixel
    return tuple((c * a + 255 * (255 - a) + 127) // 255 for c in (r, g, b))


def load_sprite_pixels(fixture_dir, sprite):
    with open(os.path.join(fixture_dir, sprite["pixels"]), "rb") as f:
        data = f.read()
    count = sprite["width"] * sprite["height"]
    if len(data) != 4 * count:
        raise CheckFailed("%s: expected %d bytes of pixels, found %d" % (sprite["pixels"], 4 * count, len(data)))
    return [tuple(data[i : i + 4]) for i in range(0, len(data), 4)]


def parse_position(text):
    """'-12px -30px' -> (-12, -30); anything else (several layers, percentages) is refused."""
    parts = text.split()
    if len(parts) != 2 or not all(p.endswith("px") for p in parts):
        raise CheckFailed("unexpected background-position %r" % text)
    values = [float(p[:-2]) for p in parts]
    if any(v != int(v) for v in values):
        raise CheckFailed("background-position %r is not whole pixels" % text)
    return int(values[0]), int(values[1])


def compare_block(screenshot, block, sprite, expected, sheet, problems, where):
    """Checks one block against its sprite; appends a line per fault to problems."""
    name = sprite["name"]
    w, h = sprite["width"], sprite["height"]
    if (block["width"], block["height"]) != (w, h):
        problems.append("%s %s: block is %gx%g, sprite is %dx%d"
                        % (where, name, block["width"], block["height"], w, h))
        return
    if "sprite.png" not in block["image"]:
        problems.append("%s %s: background image is %r" % (where, name, block["image"]))
        return
    px, py = parse_position(block["position"])
    if (px, py) != (-abs(sprite["x"]), -abs(sprite["y"])):
        problems.append("%s %s: background-position %r, but the sprite lies at (%d, %d)"
                        % (where, name, block["position"], sprite["x"], sprite["y"]))

    # The sheet region this block selects must hold the sprite's own pixels (the fixture
    # places no two sprites over each other), and the screen must show them over white.
    # The browser paints a box at its layout position rounded to whole device pixels.
    left, top = round(block["x"]), round(block["y"])
    if left < 0 or top < 0 or left + w > screenshot.width or top + h > screenshot.height:
        problems.append("%s %s: block at (%d, %d) lies outside the %dx%d screenshot"
                        % ((where, name, left, top) + screenshot.size))
        return
    sheet_faults = screen_faults = 0
    first = []
    for j in range(h):
        for i in range(w):
            want = expected[j * w + i]
            sx, sy = i - px, j - py
            if 0 <= sx < sheet.width and 0 <= sy < sheet.height:
                have = sheet.getpixel((sx, sy))
            else:
                have = None
            if have is None or have[3] != want[3] or (want[3] and have[:3] != want[:3]):
                sheet_faults += 1
                if len(first) < 5:
                    first.append("sheet (%d,%d) is %s, sprite pixel (%d,%d) is %s" % (sx, sy, have, i, j, want))
            shown = screenshot.getpixel((left + i, top + j))
            target = over_white(want)
            tolerance = 0 if want[3] in (0, 255) else 1
            if any(abs(s - t) > tolerance for s, t in zip(shown, target)):
                screen_faults += 1
                if len(first) < 5:
                    first.append("screen (%d,%d) is %s, expected %s (sprite pixel (%d,%d) = %s)"
                                 % (left + i, top + j, shown, target, i, j, want))
    if sheet_faults or screen_faults:
        problems.append("%s %s: %d sheet and %d screen pixels differ; first: %s"
                        % (where, name, sheet_faults, screen_faults, "; ".join(first)))


def carries_class(package, sprite):
    """A class attribute splits at white space, so no element can carry a class that holds
    some; those rules are checked as the browser parsed them instead."""
    return not any(c in " \t\n\f\r" for c in package["class"] + sprite["name"])


def write_stylesheet_page(folder, package):
    elements = []
    for sprite in package["sprites"]:
        if carries_class(package, sprite):
            # Spans are inline by default: they only get their box from the shared rule.
            elements.append('<p><span class="%s"></span></p>' % html.escape(package["class"] + sprite["name"]))
    with open(os.path.join(folder, STYLESHEET_PAGE), "w") as f:
        f.write('<!DOCTYPE html>\n<html><head><meta charset="utf-8">'
                '<link rel="stylesheet" href="sprites.css"></head>\n<body>\n%s\n</body></html>\n'
                % "\n".join(elements))


def check_rules(browser, folder, package, problems, where):
    """The stylesheet must parse into the shared rule and one rule per sprite, each selecting
    exactly the sprite's class: a name that broke out of its selector would add, merge or lose
    rules. The fixture's prefixes are identifiers as they stand, so the browser's escape of the
    whole class is the selector the stylesheet must hold."""
    sprites = package["sprites"]
    classes = [package["class"] + s["name"] for s in sprites]
    with open(os.path.join(folder, "sprites.css"), "rb") as f:
        text = f.read().decode("utf-8")
    parsed = json.loads(browser.evaluate(RULES_SCRIPT % (json.dumps(text), json.dumps(classes))))
    selectors = parsed["selectors"]
    rules = parsed["rules"]
    if len(rules) != 1 + len(sprites) or rules[0][0] != ", ".join(selectors):
        problems.append("%s: sprites.css parses into the rules %s, the classes are %s" % (where, rules, classes))
        return
    for (selector, position), wanted, sprite in zip(rules[1:], selectors, sprites):
        if selector != wanted or parse_position(position) != (-abs(sprite["x"]), -abs(sprite["y"])):
            problems.append("%s %s: rule %r { background-position: %s }, wanted %r at (%d, %d)"
                            % (where, sprite["name"], selector, position, wanted, sprite["x"], sprite["y"]))


def check_package(browser, fixture_dir, work_dir, package):
    folder = os.path.join(work_dir, os.path.splitext(package["zip"])[0])
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with zipfile.ZipFile(os.path.join(fixture_dir, package["zip"])) as archive:
        names = archive.namelist()
        missing = [n for n in PACKAGE_ENTRIES if n not in names]
        if missing:
            raise CheckFailed("%s lacks %s (holds %s)" % (package["zip"], missing, names))
        for entry in PACKAGE_ENTRIES:
            with open(os.path.join(folder, entry), "wb") as f:
                f.write(archive.read(entry))
    sheet = Image.open(os.path.join(folder, "sprite.png")).convert("RGBA")
    write_stylesheet_page(folder, package)

    sprites = package["sprites"]
    expected = [load_sprite_pixels(fixture_dir, s) for s in sprites]
    problems = []
    if list(sheet.size) != package["sheet"]:
        problems.append("%s: sprite.png is %dx%d, the sheet is %dx%d" % ((package["zip"],) + sheet.size + tuple(package["sheet"])))
    for page, selector in (("sprites.html", "body > div"), (STYLESHEET_PAGE, "body span")):
        where = "%s %s" % (package["zip"], page)
        measured, screenshot = open_and_measure(browser, pathlib.Path(folder, page).as_uri(), selector)
        screenshot.save(os.path.join(folder, page + ".screenshot.png"))
        if tuple(measured["sheet"]) != sheet.size:
            problems.append("%s: the browser sees sprite.png as %s, the file is %s" % (where, measured["sheet"], sheet.size))
        if measured["injected"]:
            problems.append("%s: a script from the extra code ran" % where)
        shown = sprites
        if page == STYLESHEET_PAGE:
            check_rules(browser, folder, package, problems, where)
            shown = [s for s in sprites if carries_class(package, s)]
        blocks = measured["blocks"]
        if len(blocks) != len(shown):
            problems.append("%s: %d blocks for %d sprites" % (where, len(blocks), len(shown)))
            continue
        for block, sprite, pixels in zip(blocks, shown, [expected[sprites.index(s)] for s in shown]):
            compare_block(screenshot, block, sprite, pixels, sheet, problems, where)
        print("%s: %d blocks compared" % (where, len(blocks)))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixture", help="program that writes the packages and manifest.json into a folder")
    parser.add_argument("--fixture-dir", help="folder that already holds them")
    parser.add_argument("--work-dir", required=True, help="where packages are unpacked and screenshots kept")
    parser.add_argument("--chromium", default=os.environ.get("TL_CHROMIUM"), help="browser to start")
    options = parser.parse_args()

    chromium = options.chromium or find_chromium()
    if options.chromium and not os.access(options.chromium, os.X_OK):
        print("FAIL: the browser %s given by --chromium or TL_CHROMIUM cannot be started" % options.chromium)
        return 1
    if not chromium:
        print("SKIPPED: Chromium is not installed (Debian package 'chromium'), "
              "so the page and the stylesheet cannot be checked in a browser.")
        return SKIP

    work_dir = os.path.abspath(options.work_dir)
    shutil.rmtree(work_dir, ignore_errors=True)
    os.makedirs(work_dir)
    fixture_dir = options.fixture_dir or os.path.join(work_dir, "fixture")
    if options.fixture:
        os.makedirs(fixture_dir, exist_ok=True)
        try:
            subprocess.run([options.fixture, fixture_dir], check=True, timeout=120)
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as error:
            print("FAIL: the fixture program failed: %s" % error)
            return 1
    with open(os.path.join(fixture_dir, "manifest.json")) as f:
        manifest = json.load(f)

    started = time.monotonic()
    profile = tempfile.mkdtemp(prefix="tl-chromium-profile-")
    browser = DevTools(chromium, profile, os.path.join(work_dir, "chromium.log"))
    problems = []
    try:
        browser.attach_to_page()
        for package in manifest["packages"]:
            problems += check_package(browser, fixture_dir, work_dir, package)
    except (CheckFailed, OSError, ValueError, KeyError, zipfile.BadZipFile) as error:
        problems.append("%s: %s" % (type(error).__name__, error))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)

    for problem in problems:
        print("FAIL: " + problem)
    print("browser check took %.1f s; screenshots in %s" % (time.monotonic() - started, work_dir))
    if problems:
        return 1
    print("every block shows its sprite")
    return 0


if __name__ == "__main__":
    sys.exit(main())
