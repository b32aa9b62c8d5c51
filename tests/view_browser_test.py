#!/usr/bin/env python3
"""The page of `binario view` in a real browser (headless Chromium, driven by
Selenium): it loads with no console error and with the network off, fetches
nothing, shows a signal's record on hover, zooms in three steps with the ruler's
step changing each time, keeps every label clear of every other at each level,
finds a station and jumps to a diagnostic; from a compiled set alone it shows the
cells. Screenshots of three zoom levels go to OUTDIR.

usage: view_browser_test.py BINARIO OUTDIR
Exits 77 (skipped) when chromium, chromedriver or python3-selenium is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(why):
    print(f"SKIP: {why}; install chromium, chromium-driver and python3-selenium to run it")
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    # Debian's python3-selenium belongs to the system's Python, which another
    # python3 first on the PATH (a virtual environment, pyenv) does not see.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and \
            os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    skip("python3-selenium is not installed")

CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
DRIVER = shutil.which("chromedriver")
if not CHROMIUM:
    skip("chromium is not installed")
if not DRIVER:
    skip("chromedriver (chromium-driver) is not installed")

failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def run(*args):
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0:
        print(r.stdout, r.stderr)
        raise SystemExit(f"{args[1]} exited {r.returncode}")
    return r


def browser(profile):
    o = Options()
    o.binary_location = CHROMIUM
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 f"--user-data-dir={profile}", "--window-size=1600,1000"):
        o.add_argument(flag)
    o.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    d = webdriver.Chrome(service=Service(DRIVER), options=o)
    # The network is off before the page opens: nothing it needs may come from it.
    d.execute_cdp_cmd("Network.enable", {})
    d.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": 0, "uploadThroughput": 0})
    return d


# Every pair of label boxes as the browser laid them out; the pairs that overlap.
OVERLAPS = """
const r = [...document.querySelectorAll('#svg text.label')].map(e => e.getBoundingClientRect());
const bad = [];
for (let i = 0; i < r.length; ++i) for (let j = i + 1; j < r.length; ++j)
  if (r[i].left < r[j].right - 0.5 && r[j].left < r[i].right - 0.5 &&
      r[i].top < r[j].bottom - 0.5 && r[j].top < r[i].bottom - 0.5)
    bad.push([document.querySelectorAll('#svg text.label')[i].textContent,
              document.querySelectorAll('#svg text.label')[j].textContent]);
return [r.length, bad];
"""


def labels_apart(d, level):
    n, bad = d.execute_script(OVERLAPS)
    check(n > 5 and not bad, f"{level}: {n} labels, none overlapping {bad[:3]}")


def estimated_run_drawn(d, level):
    # The estimated run's path in the speed panel, with as many pieces as the
    # sections in view.
    n = d.execute_script(
        "const p = document.querySelector('#svg path.estimated_line');"
        "return p ? (p.getAttribute('d').match(/M/g) || []).length : -1")
    check(n >= 1, f"{level}: the estimated run is drawn ({n} sections)")


def columns_keep_peaks(d):
    # 4000 points over 40 pixel columns, a spike up and one down in column 17:
    # the path keeps each column's lowest and highest point, in a few commands.
    xs = [i / 100 for i in range(4000)]
    ys = [50 + i % 7 for i in range(4000)]
    ys[1712], ys[1750] = 0, 100
    path = d.execute_script("return binarioView.columnPath(arguments[0], arguments[1])", xs, ys)
    seen, x = {}, None
    for cmd, args in re.findall(r"([MLV])([^MLV]*)", path):
        nums = [float(v) for v in args.split()]
        if cmd == "V":
            y = nums[0]
        else:
            x, y = nums
        seen.setdefault(int(x), []).append(y)
    want = {}
    for px, py in zip(xs, ys):
        want.setdefault(int(px), []).append(py)
    wrong = [c for c in want if c not in seen or
             (min(seen[c]), max(seen[c])) != (min(want[c]), max(want[c]))]
    check(not wrong and len(path) < 40 * 20,
          f"pixel columns keep their lowest and highest point ({len(path)} characters,"
          f" columns wrong: {wrong[:5]})")


def console_errors(d):
    return [e for e in d.get_log("browser") if e["level"] == "SEVERE"]


def main():
    binario, outdir = sys.argv[1], sys.argv[2]
    os.makedirs(outdir, exist_ok=True)
    work = tempfile.mkdtemp(prefix="binario_view_")
    src = os.path.join(work, "src")
    os.makedirs(src)
    run(binario, "example", "--force", src)
    line = os.path.join(src, "Lavena_Torre Alta_linea.txt")
    train = os.path.join(src, "Lavena_Torre Alta_A 1-.txt")
    page = os.path.join(work, "page.html")
    run(binario, "view", line, train, "-o", page)
    size = os.path.getsize(page)
    check(size <= 2_000_000, f"built-in page is {size} bytes (at most 2 MB)")
    compiled = os.path.join(work, "out")
    os.makedirs(compiled)
    run(binario, "compile", line, train, "--out", compiled)
    page_compiled = os.path.join(work, "page_compiled.html")
    run(binario, "view", "--compiled", compiled, "-o", page_compiled)
    picture = os.path.join(work, "picture.svg")
    run(binario, "render", line, train, "-o", picture)

    d = browser(os.path.join(work, "profile"))
    try:
        # The browser's own start is not the page's: it opens a blank page first.
        d.get("about:blank")
        d.get("file://" + page)
        check(not console_errors(d), "no console error on load")
        fetched = d.execute_script(
            "return performance.getEntriesByType('resource').map(e => e.name)")
        check(fetched == [], f"nothing fetched ({fetched})")
        # The paint entry comes when the browser has painted, which may be after
        # the load that get() waits for.
        paint = None
        for _ in range(100):
            paint = d.execute_script(
                "const p = performance.getEntriesByType('paint');"
                "return p.length ? p[0].startTime : null")
            if paint is not None:
                break
            time.sleep(0.1)
        # Timed, not checked: a loaded machine would make it flaky. The aim is 1 s.
        check(paint is not None, "the page paints")
        print(f"info  first paint at {paint:.0f} ms after the navigation (aim: within 1 s)")

        columns_keep_peaks(d)

        # A signal's record, on hover.
        signal = d.find_element(By.CSS_SELECTOR, "#svg .mark.signal")
        ActionChains(d).move_to_element(signal).perform()
        panel = d.find_element(By.ID, "info").text
        check(re.search(r"Lavena_Torre Alta_A 1-\.txt:\d+", panel) is not None
              and "segnale" in panel and "posizione" in panel and "Cell " in panel,
              "hovering a signal shows its record (file:line, fields) and its cell")

        # Whole line, then three zoom steps with the keys.
        chart = d.find_element(By.ID, "chart")
        step = lambda: float(d.find_element(By.ID, "ruler").get_attribute("data-step"))
        steps = [step()]
        labels_apart(d, "whole line")
        estimated_run_drawn(d, "whole line")
        d.save_screenshot(os.path.join(outdir, "view_zoom_0_whole_line.png"))
        chart.click()
        for k in range(3):
            chart.send_keys("+")
            steps.append(step())
            labels_apart(d, f"zoom step {k + 1}")
        check(all(b < a for a, b in zip(steps, steps[1:])),
              f"the ruler's step gets finer at each zoom step: {steps}")
        d.save_screenshot(os.path.join(outdir, "view_zoom_3_steps.png"))

        # The station search jumps to the station and shows its row.
        box = d.find_element(By.ID, "search")
        box.send_keys("serraval", Keys.ENTER)
        c0, c1 = d.execute_script("return binarioView.view()")
        check(c0 <= 17100 <= c1 and c1 - c0 <= 3001, f"search: view {c0}-{c1} around 17100")
        check("SERRAVALLE" in d.find_element(By.ID, "info").text, "search shows the station")
        labels_apart(d, "station close up")
        estimated_run_drawn(d, "station close up")
        d.save_screenshot(os.path.join(outdir, "view_zoom_station.png"))
        check(not console_errors(d), "no console error after zooming and searching")
    finally:
        d.quit()

    # The picture of 'binario render' draws in Chromium too, every text laid out.
    d = browser(os.path.join(work, "profile_svg"))
    try:
        d.get("file://" + picture)
        check(not console_errors(d), "render's SVG: no console error")
        w, texts, empty = d.execute_script(
            "const t = [...document.querySelectorAll('text')];"
            "return [document.documentElement.getBoundingClientRect().width, t.length,"
            " t.filter(e => e.getBBox().width === 0 && e.textContent.length).length]")
        check(w > 1000 and texts > 50 and empty == 0,
              f"render's SVG is laid out: {w} px wide, {texts} texts, {empty} empty")
        d.save_screenshot(os.path.join(outdir, "render_svg.png"))
    finally:
        d.quit()

    d = browser(os.path.join(work, "profile_compiled"))
    try:
        d.get("file://" + page_compiled)
        check(not console_errors(d), "compiled set: no console error")
        signal = d.find_element(By.CSS_SELECTOR, "#svg .mark.signal")
        ActionChains(d).move_to_element(signal).perform()
        panel = d.find_element(By.ID, "info").text
        check("compiled set" in panel and "evento" in panel and "1 (signal)" in panel,
              "compiled set: a signal shows its decoded cell")
        check(re.search(r"\d+ m \(events\); profile from \d+ m", panel) is not None
              and re.search(r"speed \d+ km/h", panel) is not None
              and re.search(r"gradient [+-]?\d+ ‰", panel) is not None
              and "undefined" not in panel,
              "compiled set: the cell's chainage, speed and gradient as the page data reads them")
    finally:
        d.quit()
    shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
