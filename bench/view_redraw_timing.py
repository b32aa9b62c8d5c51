#!/usr/bin/env python3
"""How fast the page of `binario view` redraws on a long line, measured in the
browser: the page times each redraw with performance.now() (binarioView.zoom
returns it). Generates a scenario of LENGTH metres with binario_genera, writes its
page, opens it in headless Chromium and zooms in by halves from the whole line to
the deepest zoom, then out again, at three places along the line; also pans.
Prints the page's size, its first paint, and each step's redraw time; the aim is
at most 100 ms a step.

usage: view_redraw_timing.py BINARIO BINARIO_GENERA [LENGTH]   (default 1000000)
Needs chromium, chromium-driver and python3-selenium (Debian), as the browser test.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
except ImportError:
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and \
            os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("python3-selenium is not installed")

AIM_MS = 100


def main():
    binario, genera = sys.argv[1], sys.argv[2]
    length = int(sys.argv[3]) if len(sys.argv) > 3 else 1000000
    work = tempfile.mkdtemp(prefix="binario_view_bench_")
    line, train = subprocess.run([genera, str(length), work], check=True, capture_output=True,
                                 text=True).stdout.splitlines()
    page = os.path.join(work, "page.html")
    subprocess.run([binario, "view", line, train, "-o", page], check=True)
    print(f"line of {length} m: page {os.path.getsize(page)} bytes")

    o = Options()
    o.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 f"--user-data-dir={os.path.join(work, 'profile')}", "--window-size=1600,1000"):
        o.add_argument(flag)
    d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
    try:
        d.get("about:blank")
        d.get("file://" + page)
        paint = None
        for _ in range(100):  # the paint entry may come after the load
            paint = d.execute_script(
                "const p = performance.getEntriesByType('paint');"
                "return p.length ? p[0].startTime : null")
            if paint is not None:
                break
            time.sleep(0.1)
        print(f"first paint {paint:.0f} ms; first redraw "
              f"{d.execute_script('return binarioView.lastRedrawMs'):.1f} ms")
        times = []
        for place in (0.1, 0.5, 0.9):
            at = place * length
            d.execute_script("binarioView.setView(0, 1e9)")
            row = []
            for _ in range(13):  # whole line down to the deepest zoom
                row.append(d.execute_script("return binarioView.zoom(2, arguments[0])", at))
            for _ in range(13):
                row.append(d.execute_script("return binarioView.zoom(0.5, arguments[0])", at))
            times += row
            print(f"zoom steps at {at / 1000:.0f} km (in, then out), ms: " +
                  " ".join(f"{t:.1f}" for t in row))
        d.execute_script("binarioView.setView(0, 1e9); binarioView.zoom(16)")
        pans = [d.execute_script(
            "const v = binarioView.view(), s = v[1] - v[0];"
            "return binarioView.setView(v[0] + s * 0.2, v[1] + s * 0.2)") for _ in range(20)]
        print("pan steps of a fifth of the view, ms: " + " ".join(f"{t:.1f}" for t in pans))
        print(f"zoom steps: median {statistics.median(times):.1f} ms, max {max(times):.1f} ms; "
              f"pans: max {max(pans):.1f} ms; aim {AIM_MS} ms: "
              f"{'met' if max(times + pans) <= AIM_MS else 'NOT met'}")
    finally:
        d.quit()


if __name__ == "__main__":
    main()
