#!/usr/bin/env python3
"""How fast the page of `binario view` redraws, measured in the browser: the page
times each redraw with performance.now() (binarioView.zoom returns it), and the
bench adds the layout that the redraw leaves to the browser (forced at once with
getBoundingClientRect, also timed with performance.now()).

Generates a scenario of LENGTH metres with binario_genera and writes its page, and
the page of the built-in scenario (`binario example`); opens each in headless
Chromium and, RUNS times, zooms in by halves from the whole line to the deepest
zoom and out again, at three places along the line. Prints the pages' sizes and
first paints, then for each zoom level from the widest to the narrowest the median
and the slowest of its steps (3 places x in and out x RUNS), redraw alone and
redraw with layout, and the CPU time the renderer's main thread spent on the step
(Linux, from /proc; other work on the machine barely changes it, while it slows
the steps' wall time down: the load average is printed before and after); then
pans. The aim is at most 100 ms a step.

usage: view_redraw_timing.py BINARIO BINARIO_GENERA [LENGTH [RUNS]]
       (defaults 1000000 and 5)
Needs chromium, chromium-driver and python3-selenium (Debian), as the browser test.
"""
import glob
import math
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
MIN_SPAN = 200  # metres at the page's deepest zoom

# One zoom step: the page's own redraw time, and the time to the end of the
# layout that follows it.
STEP = """
const t0 = performance.now();
const ms = binarioView.zoom(arguments[0], arguments[1]);
document.getElementById('svg').getBoundingClientRect();
return [ms, performance.now() - t0, binarioView.view()];
"""


def renderer_cpu_ns(profile):
    """CPU time of the main threads of the browser's renderers, in nanoseconds."""
    total = 0
    for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
        pid = cmdline.split("/")[2]
        try:
            with open(cmdline, "rb") as f:
                args = f.read().decode(errors="replace")
            if "--type=renderer" in args and profile in args:
                with open(f"/proc/{pid}/task/{pid}/schedstat") as f:
                    total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def browser(profile):
    o = Options()
    o.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync",
                 f"--user-data-dir={profile}", "--window-size=1600,1000"):
        o.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)


def measure(d, profile, page, name, runs):
    print(f"{name}: page {os.path.getsize(page)} bytes")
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
    print(f"  first paint {paint:.0f} ms; first redraw "
          f"{d.execute_script('return binarioView.lastRedrawMs'):.1f} ms")
    d.execute_script("binarioView.setView(0, 1e9)")
    length = d.execute_script("const v = binarioView.view(); return v[1] - v[0]")
    levels = max(1, math.ceil(math.log2(length / MIN_SPAN)))
    # steps[k]: the steps that drew zoom level k (span length / 2^k), in and out,
    # each as (redraw ms, with layout ms, main-thread CPU ms).
    steps = [[] for _ in range(levels + 1)]

    def step(factor, at):
        cpu = renderer_cpu_ns(profile)
        ms, full, _ = d.execute_script(STEP, factor, at)
        return ms, full, (renderer_cpu_ns(profile) - cpu) / 1e6

    for _ in range(runs):
        for place in (0.1, 0.5, 0.9):
            at = place * length
            d.execute_script("binarioView.setView(0, 1e9)")
            for k in range(1, levels + 1):
                steps[k].append(step(2, at))
            for k in range(levels - 1, -1, -1):
                steps[k].append(step(0.5, at))
    print(f"  zoom level: span, then redraw median / max, with layout median / max, "
          f"main-thread CPU median (ms), {len(steps[1])} steps each")
    worst = 0
    for k, row in enumerate(steps):
        if not row:
            continue
        span = max(length / 2 ** k, MIN_SPAN)
        r, f, c = ([s[i] for s in row] for i in range(3))
        worst = max(worst, max(f))
        print(f"  {k:2d} {span / 1000:9.2f} km  {statistics.median(r):6.1f} / {max(r):6.1f}"
              f"   {statistics.median(f):6.1f} / {max(f):6.1f}   {statistics.median(c):6.1f}")
    d.execute_script("binarioView.setView(0, 1e9); binarioView.zoom(16)")
    pans = [d.execute_script(
        "const v = binarioView.view(), s = v[1] - v[0];"
        "return binarioView.setView(v[0] + s * 0.2, v[1] + s * 0.2)") for _ in range(20)]
    print(f"  pan steps of a fifth of the view: median {statistics.median(pans):.1f} ms, "
          f"max {max(pans):.1f} ms")
    return max(worst, max(pans))


def main():
    binario, genera = sys.argv[1], sys.argv[2]
    length = int(sys.argv[3]) if len(sys.argv) > 3 else 1000000
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    work = tempfile.mkdtemp(prefix="binario_view_bench_")
    line, train = subprocess.run([genera, str(length), work], check=True, capture_output=True,
                                 text=True).stdout.splitlines()
    page = os.path.join(work, "page.html")
    subprocess.run([binario, "view", line, train, "-o", page], check=True)
    example = os.path.join(work, "example")
    subprocess.run([binario, "example", "--force", example], check=True, capture_output=True)
    builtin = os.path.join(work, "builtin.html")
    subprocess.run([binario, "view", os.path.join(example, "Lavena_Torre Alta_linea.txt"),
                    os.path.join(example, "Lavena_Torre Alta_A 1-.txt"), "-o", builtin], check=True)

    print(f"load average before: {load()}")
    profile = os.path.join(work, "profile")
    d = browser(profile)
    try:
        worst = measure(d, profile, page, f"line of {length} m", runs)
        worst_builtin = measure(d, profile, builtin, "built-in scenario", runs)
    finally:
        d.quit()
    print(f"load average after: {load()}")
    print(f"slowest step with layout: {worst:.1f} ms ({length} m), {worst_builtin:.1f} ms "
          f"(built-in); aim {AIM_MS} ms: "
          f"{'met' if max(worst, worst_builtin) <= AIM_MS else 'NOT met'}")


if __name__ == "__main__":
    main()
