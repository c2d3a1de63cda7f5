#!/usr/bin/env python3
"""Smoothness benchmark: the longest stretch the app's main thread is busy, and the frame
intervals of its window, while an animation runs.

The app runs with SITESHELL_MAIN_LOOP_TRACE set (platform/gtk/MainLoopTrace.h): it writes each
stretch of a millisecond or more that its main loop spends awake (from a poll's return to the next
poll: one iteration's tasks, events and drawing) and the time of each frame its window paints.
For each scene the benchmark starts the app, lets the scene's animation run, and reads, over the
scene's window of time, the longest busy stretch and the 99th percentile and median of the
intervals between painted frames. A frame interval is set by the animation's own pace where it
has one (the spinner's twelve steps a second, the guide's 0.06 s a frame), so it is given with
that pace. Rounds are repeated (--runs) and their medians printed.

Scenes, on the launch benchmark's page (bench/launch/launch-bench.py), served on 127.0.0.1:
  spinner      the default configuration's spinner over a page whose answer takes 4 s;
               counted from 2 s after the start for 1.5 s (the launch's own work is before)
  guide-2000   a first launch whose one guide page is a 2000 x 2000 animated GIF of 8 frames,
               counted from 1 s after the page's onload for 3 s
  scroll       the default configuration, the page scrolled by 40 wheel steps 50 ms apart
               (xdotool), counted while they come
  side-menu    a configuration with side-menu rows: a drag across the page's middle (xdotool,
               20 moves 15 ms apart) opens the left menu, which follows it and slides in;
               counted from the first frame after the press to 0.6 s after the release
  pull         pull-to-refresh on: 25 wheel steps up 40 ms apart at the page's top pull the
               refresh control out, it spins and the page reloads; counted from the first step
               to 1.5 s after the last

Usage (from the top of the repository, after scripts/build):
    python3 bench/smooth/smooth-bench.py [--runs N] [--scenes spinner,guide-2000,scroll,side-menu,pull] [--app build/siteshell]
Without a DISPLAY it starts its own Xvfb.
"""
import argparse
import importlib.util
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

sys.path.insert(0, os.path.join(ROOT, "bench"))
import teardown  # noqa: E402

_spec = importlib.util.spec_from_file_location("launch_bench", os.path.join(ROOT, "bench", "launch", "launch-bench.py"))
launch = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(launch)

SLOW_ANSWER = 4.0


class SlowHandler(launch.Handler):
    def do_GET(self):
        if self.path.startswith("/slow.html"):
            time.sleep(SLOW_ANSWER)
            self.path = "/page.html"
        super().do_GET()


def write_bundle(scratch, name, config, files=()):
    folder = os.path.join(scratch, "bundle-" + name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "config.json"), "w") as f:
        json.dump(config, f)
    for source, target in files:
        shutil.copyfile(source, os.path.join(folder, target))
    return folder


def read_trace(path):
    busy, frames = [], []
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and parts[0] == "busy":
                    busy.append((float(parts[1]) / 1000.0, float(parts[2])))
                elif len(parts) == 2 and parts[0] == "frame":
                    frames.append(float(parts[1]) / 1000.0)
    except OSError:
        pass
    return busy, frames


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def measure(busy, frames, start, end):
    """Longest busy stretch starting in [start, end), and the frame intervals ending in it (ms)."""
    longest = max([d for t, d in busy if start <= t < end], default=0.0)
    inside = [t for t in frames if start <= t < end]
    intervals = [(b - a) * 1000.0 for a, b in zip(inside, inside[1:])]
    return longest, intervals


def xdotool(env, *words):
    subprocess.run(["xdotool", *words], env=env, check=False)


def run_scene(scene, app, bundles, url, scratch, timeout):
    trace = os.path.join(scratch, "trace-%s.txt" % scene)
    home = os.path.join(scratch, "home-%s" % scene)
    shutil.rmtree(home, ignore_errors=True)
    env = dict(os.environ)
    for folder in ("CONFIG", "CACHE", "DATA"):
        os.makedirs(os.path.join(home, folder.lower()), exist_ok=True)
        env["XDG_%s_HOME" % folder] = os.path.join(home, folder.lower())
    env["SITESHELL_MAIN_LOOP_TRACE"] = trace
    server = bundles["server"]
    server.onload.clear()
    spawn = time.monotonic()
    proc = subprocess.Popen([app, "--bundle", bundles[scene]], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        if scene == "spinner":
            time.sleep(2.0 + 1.5 + 0.2)
            start, end = spawn + 2.0, spawn + 3.5
        else:
            if not server.onload.wait(timeout):
                return None
            if scene == "guide-2000":
                time.sleep(4.2)
                start, end = server.onload_time + 1.0, server.onload_time + 4.0
            elif scene == "side-menu":
                time.sleep(1.0)
                xdotool(env, "mousemove", "80", "400")
                start = time.monotonic()
                xdotool(env, "mousedown", "1")
                for step in range(1, 21):
                    xdotool(env, "mousemove", str(80 + step * 12), "400")
                    time.sleep(0.015)
                xdotool(env, "mouseup", "1")
                time.sleep(0.6)
                end = time.monotonic()
                # The menu follows the drag once it has gone far enough to be a swipe: nothing
                # moves, so nothing is painted, before that.
                busy, frames = read_trace(trace)
                start = min([t for t in frames if start <= t < end], default=start)
                return measure(busy, frames, start, end)
            elif scene == "pull":
                time.sleep(1.0)
                xdotool(env, "mousemove", "187", "300")
                start = time.monotonic()
                xdotool(env, "click", "--repeat", "25", "--delay", "40", "4")
                time.sleep(1.5)
                end = time.monotonic()
            else:
                time.sleep(1.0)
                xdotool(env, "mousemove", "187", "400")
                start = time.monotonic()
                xdotool(env, "click", "--repeat", "40", "--delay", "50", "5")
                end = time.monotonic()
                time.sleep(0.3)
        busy, frames = read_trace(trace)
        return measure(busy, frames, start, end)
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        launch.end_strays(home)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--scenes", default="spinner,guide-2000,scroll,side-menu,pull")
    parser.add_argument("--app", default=os.path.join(ROOT, "build", "siteshell"))
    parser.add_argument("--gif-tool", default=os.path.join(ROOT, "build", "bench", "animated-gif"))
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()
    scenes = args.scenes.split(",")
    for scene in scenes:
        if scene not in ("spinner", "guide-2000", "scroll", "side-menu", "pull"):
            parser.error("unknown scene %s" % scene)

    xvfb = None
    if not os.environ.get("DISPLAY"):
        xvfb, display = launch.start_xvfb()
        os.environ["DISPLAY"] = display
    server = launch.Server()
    server.RequestHandlerClass = SlowHandler
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    scratch = tempfile.mkdtemp(prefix="smooth-bench-")
    try:
        bundles = {"server": server}
        bundles["spinner"] = write_bundle(scratch, "spinner", {"name": "Smooth", "url": base + "slow.html"})
        bundles["scroll"] = write_bundle(scratch, "scroll", {"name": "Smooth", "url": base + "page.html"})
        rows = [{"text": "Row %d" % i, "action": base + "page.html?row=%d" % i} for i in range(8)]
        bundles["side-menu"] = write_bundle(scratch, "side-menu", {"name": "Smooth", "url": base + "page.html", "sideBar": rows})
        bundles["pull"] = write_bundle(scratch, "pull", {"name": "Smooth", "url": base + "page.html", "supportPullToRefresh": True})
        if "guide-2000" in scenes:
            gif = os.path.join(scratch, "guide.gif")
            subprocess.run([args.gif_tool, gif, "2000", "8"], check=True)
            bundles["guide-2000"] = write_bundle(scratch, "guide", {"name": "Smooth", "url": base + "page.html", "guide": 1},
                                                 [(gif, "guide0")])
        results = {scene: [] for scene in scenes}
        loads = []
        for i in range(args.runs):
            loads.append(os.getloadavg()[0])
            turn = i % len(scenes)
            for scene in scenes[turn:] + scenes[:turn]:
                run = run_scene(scene, args.app, bundles, base, scratch, args.timeout)
                if run is None:
                    print("round %d, %s: no onload within %.0f s" % (i + 1, scene, args.timeout), file=sys.stderr)
                    continue
                results[scene].append(run)

        print("medians of %d rounds; times in ms" % args.runs)
        print("%-11s %5s %14s %12s %12s %8s" % ("scene", "runs", "longest busy", "frame p99", "frame median", "frames"))
        for scene in scenes:
            runs = results[scene]
            if not runs:
                print("%-11s no run finished" % scene)
                continue
            print("%-11s %5d %14.1f %12.1f %12.1f %8d" % (
                scene, len(runs),
                statistics.median(r[0] for r in runs),
                statistics.median(percentile(r[1], 0.99) for r in runs),
                statistics.median(percentile(r[1], 0.5) for r in runs),
                statistics.median(len(r[1]) + 1 for r in runs)))
        teardown.print_load_average(loads)
        return 0
    finally:
        teardown.tear_down(server, scratch, xvfb)


if __name__ == "__main__":
    sys.exit(main())
