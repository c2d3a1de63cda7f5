#!/usr/bin/env python3
"""Smoothness benchmark: the longest stretch the app's main thread is busy, and the frame
intervals of its window, while an animation runs.

The app runs with SITESHELL_MAIN_LOOP_TRACE set (platform/gtk/MainLoopTrace.h): it writes each
stretch of a millisecond or more that its main loop spends awake (from a poll's return to the next
poll: one iteration's tasks, events and drawing), the time of each frame its window paints, and
whether that frame shows one of the app's views changed as a whole (moved, resized, faded: the
page's own painting does not count). For each scene the benchmark starts the app, runs the
scene, and reads the longest busy stretch and the 99th percentile and median of the intervals
between painted frames. A frame interval is set by the animation's own pace where it has one
(the spinner's twelve steps a second, the guide's 0.06 s a frame), so it is given with that
pace. For the guide pages only the frames that show a view of the app's changed are counted
(the engine's own painting between them, such as the page settling after its load, would hide a
late GIF frame); the spinner draws its steps inside its view, and before the page's answer
nothing else paints, so all its frames count. Where the movement follows input (the drag, the wheel), the frames cannot come faster
than the input does: the input's pace (the median gap between input events) is printed as
well. Rounds are repeated (--runs) and their medians printed, one table per bundle.

Where something of the app's moves (side menu, pull, tool bar), the frames counted are those of
the movement: from the first frame that shows a view changed to the last one, so that a pause
before the movement starts (a drag that has not yet gone far enough to move the menu) or after
it ends is not counted as a frame interval. Inside it, a gap of more than 0.1 s between two
frames in which no stretch of the main thread reached 16 ms is a pause of the movement, when
nothing of it changed (the refresh control held at its full pull while the wheel still turns,
the window's 0.3 s turn before the tool bar slides): such pauses are counted apart ("pauses"),
not as frame intervals; a gap with a long stretch in it stays a frame interval. The busy
stretches counted start from the input that begins the movement (the press, the first wheel
step, the window's turn) to its last frame, pauses included.

Bundles (--bundles), each pointed at the launch benchmark's page (bench/launch/launch-bench.py),
served on 127.0.0.1, with warm user folders (a first, uncounted launch has shown the guide
pages); the app waits out a bundle's splash before a scene starts:
  bench        the benchmark's own configuration for each scene (below)
  demo         resources/ (the bundle the README's run command starts)
  example      examples/field-notes
  bare         no app: the launch benchmark's bare engine window showing the page (scroll only)
A scene runs over a bundle where the bundle has what it moves; the demo's tool bar is configured
but not hidden in landscape, so its tool-bar scene turns "hideNavigatorWhenLandscape" on.

Scenes:
  spinner      the spinner (a bundle whose loading display is the spinner; bench: the default
               configuration) over a page whose answer takes 4 s after the splash; counted from
               1 s after the splash (the start for bench) for 1.5 s
  guide-2000   bench only: a first launch whose one guide page is a 2000 x 2000 animated GIF of
               8 frames, counted from 1 s after the page's onload for 3 s
  guide-gif    a bundle whose guide pages include a GIF: a first launch, the guide paged
               (xdotool drags) to the GIF's page, counted from 0.6 s after the last drag for 3 s
  scroll       the page scrolled by 40 wheel steps 50 ms apart (xdotool), counted while they come,
               from the first frame after the first step (the pointer's arrival drawn before);
               bare: the same in the bare engine window (bench/launch), to hold the app against
  side-menu    a bundle with side-menu rows (bench: eight rows): a drag across the page's middle
               (xdotool, 20 moves 15 ms apart) opens the left menu, which follows it and slides
               in; counted over the menu's movement within 0.6 s after the release
  pull         pull-to-refresh on: 25 wheel steps up 40 ms apart at the page's top pull the
               refresh control out, it spins and the page reloads; counted over the movement
               within 1.5 s after the last step
  tool-bar     a tool bar hidden in landscape (bench: two items): with a window manager (openbox,
               started for the scene) the window turns to landscape (xdotool windowsize), the
               window is laid out at its new shape, and when the turn's 0.3 s transition has
               ended the tool bar slides out; after 1 s the window turns back and the tool bar
               slides in. Counted over each turn and slide, the window's new layout among them

Beside the longest stretch, the table gives the main thread's busy time over what is counted
(the sum of its stretches of 1 ms or more), and each round's figures are printed on the
standard error as they come. With --keep-traces FOLDER, each run's trace is kept there.

With --stacks, the app samples its main thread's stack in every stretch that lasts over 12 ms
(SITESHELL_MAIN_LOOP_TRACE_STACKS) and the benchmark prints, on its standard error, the stacks of
the counted stretches over 16 ms with addr2line's names, to find what holds the main thread.

Usage (from the top of the repository, after scripts/build):
    python3 bench/smooth/smooth-bench.py [--runs N] [--bundles bench,demo,example]
        [--scenes spinner,guide-2000,guide-gif,scroll,side-menu,pull,tool-bar] [--app build/siteshell] [--stacks]
        [--bare build/bench/bare-webkit-window]
Without a DISPLAY it starts its own Xvfb.
"""
import argparse
import importlib.util
import json
import os
import shutil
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

SCENES = ("spinner", "guide-2000", "guide-gif", "scroll", "side-menu", "pull", "tool-bar")
BUNDLES = {"bench": None, "demo": os.path.join(ROOT, "resources"), "example": os.path.join(ROOT, "examples", "field-notes"), "bare": None}
SLOW_ANSWER = 4.0
SCREEN = (375, 667)
# A longer gap between frames, with the main thread idle, is a pause of the movement.
PAUSE = 0.1


class SlowHandler(launch.Handler):
    def do_GET(self):
        # /slow.html?4.0 answers the page after the given seconds.
        if self.path.startswith("/slow.html"):
            _, _, seconds = self.path.partition("?")
            time.sleep(float(seconds or SLOW_ANSWER))
            self.path = "/page.html"
        super().do_GET()


class Bundle:
    """A bundle copied into the scratch folder with its address replaced, and its user folders."""

    def __init__(self, name, folder, config, home, guide_page=None):
        self.name, self.folder, self.config, self.home = name, folder, config, home
        # The guide page (from 0) that is an animated GIF, for the guide-gif scene.
        self.guide_page = guide_page

    def splash(self):
        if not self.config.get("supportSplash"):
            return 0.0
        return float(self.config.get("splashTime", 0) or 0)


def write_bundle(scratch, name, config, source=None, files=()):
    folder = os.path.join(scratch, "bundle-" + name)
    shutil.rmtree(folder, ignore_errors=True)
    if source:
        # The bundle's own site is not served here.
        shutil.copytree(source, folder, ignore=shutil.ignore_patterns("site"))
    else:
        os.makedirs(folder)
    with open(os.path.join(folder, "config.json"), "w", encoding="utf-8") as f:
        json.dump(config, f, ensure_ascii=False)
    for path, target in files:
        shutil.copyfile(path, os.path.join(folder, target))
    return folder


def gif_guide_page(source, count):
    """The first of a bundle's guide pages (guide0, guide1, ... with or without @2x.png) that is a
    GIF, or None."""
    for page in range(count):
        for name in ("guide%d" % page, "guide%d@2x.png" % page, "guide%d.png" % page):
            try:
                with open(os.path.join(source, name), "rb") as f:
                    if f.read(4) == b"GIF8":
                        return page
                    break
            except OSError:
                continue
    return None


def scene_config(bundle, source_config, scene, base):
    """The configuration a scene runs with over a bundle, or None where it does not apply."""
    page = base + "page.html"
    if bundle == "bare":
        # The bare engine window has only the page: it scrolls it.
        return {"url": page} if scene == "scroll" else None
    if bundle == "bench":
        plain = {"name": "Smooth", "url": page}
        return {
            "spinner": dict(plain, url=base + "slow.html"),
            "guide-2000": dict(plain, guide=1),
            "scroll": plain,
            "side-menu": dict(plain, sideBar=[{"text": "Row %d" % i, "action": page + "?row=%d" % i} for i in range(8)]),
            "pull": dict(plain, supportPullToRefresh=True),
            "tool-bar": dict(plain, supportNavigator=True, hideNavigatorWhenLandscape=True,
                             menu=[{"action": "@back", "text": "Back"}, {"action": "@home", "text": "Home"}]),
        }.get(scene)
    config = dict(source_config, url=page)
    loading = source_config.get("loadingAnimationType", 0)
    if scene == "spinner":
        # The progress bar (the demo's loading display) moves only as the load progresses:
        # nothing of it moves while the answer is awaited.
        if loading != 0:
            return None
        splash = float(source_config.get("splashTime", 0) or 0) if source_config.get("supportSplash") else 0.0
        return dict(config, url=base + "slow.html?%.1f" % (splash + SLOW_ANSWER))
    if scene == "scroll":
        return config
    if scene == "guide-gif":
        count = source_config.get("guide", 0)
        return config if isinstance(count, int) and gif_guide_page(BUNDLES[bundle], count) is not None else None
    if scene == "side-menu":
        return config if source_config.get("sideBar") else None
    if scene == "pull":
        return config if source_config.get("supportPullToRefresh") else None
    if scene == "tool-bar":
        if not (source_config.get("supportNavigator") and source_config.get("menu")):
            return None
        return dict(config, hideNavigatorWhenLandscape=True)
    return None


def read_trace(path):
    """(busy stretches as (start s, ms), frames as (time s, whether a view changed))."""
    busy, frames = [], []
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3 and parts[0] == "busy":
                    busy.append((float(parts[1]) / 1000.0, float(parts[2])))
                elif len(parts) in (2, 3) and parts[0] == "frame":
                    frames.append((float(parts[1]) / 1000.0, len(parts) == 3 and parts[2] == "changed"))
    except OSError:
        pass
    return busy, frames


def read_stacks(path):
    """The stacks sampled in long stretches: {stretch start s: [frames of each sample]}."""
    stacks = {}
    try:
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) > 3 and parts[0] == "stack":
                    stacks.setdefault(float(parts[1]) / 1000.0, []).append(parts[3:])
    except OSError:
        pass
    return stacks


def name_frames(stacks):
    """{frame: function name}: addr2line names the offsets in modules with debugging information."""
    offsets = {}
    for samples in stacks.values():
        for frames in samples:
            for frame in frames:
                module, plus, offset = frame.rpartition("+0x")
                if plus:
                    offsets.setdefault(module, set()).add(offset)
    names = {}
    for module, wanted in offsets.items():
        wanted = sorted(wanted)
        answer = subprocess.run(["addr2line", "-f", "-C", "-e", module] + ["0x" + o for o in wanted],
                                capture_output=True, text=True).stdout.split("\n")
        for i, offset in enumerate(wanted):
            name = answer[2 * i] if 2 * i < len(answer) else "??"
            names[module + "+0x" + offset] = name if name != "??" else os.path.basename(module) + "+0x" + offset
    return names


def print_long_stretches(label, trace, busy, start, end, limit=16.0):
    """For each stretch over `limit` ms starting in [start, end), its sampled stacks, innermost
    frames first (the app's own code is what to read)."""
    stacks = read_stacks(trace)
    names = name_frames(stacks)
    for stretch, duration in busy:
        if not (start <= stretch < end and duration > limit):
            continue
        print("%s: stretch of %.1f ms at %+.3f s" % (label, duration, stretch - start), file=sys.stderr)
        for frames in stacks.get(stretch, []):
            named = [names.get(f, f.rpartition(":")[2] if ":" in f else f) for f in frames]
            # The innermost of the app's own functions (below it, libraries' code it called).
            own = next((names.get(f, f) for f in frames if os.path.basename(f.rpartition("+0x")[0]) == "siteshell"), "-")
            print("    in the app: %s\n    %s" % (own, " < ".join(named)), file=sys.stderr)


def percentile(values, fraction):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def longest_busy(busy, start, end):
    return max([d for t, d in busy if start <= t < end], default=0.0)


def intervals_of(times):
    return [(b - a) * 1000.0 for a, b in zip(times, times[1:])]


def measure(busy, frames, start, end, own=False):
    """Longest busy stretch starting in [start, end), and the intervals of the frames in it (ms).
    With `own`, only the frames that show a view of the app's changed: an animation of the app's
    own (a GIF) is as smooth as the frames that show its steps, whatever else (the
    engine settling after a load) paints between them."""
    times = [t for t, c in frames if start <= t < end and (c or not own)]
    return longest_busy(busy, start, end), intervals_of(times), (start, end), 0, None


def measure_movement(busy, frames, segments):
    """Over each (input, end) segment: the frames from the first that shows a view changed to the
    last, and the busy stretches from the input to that last frame. A pause longer than PAUSE
    between two frames, in which no stretch of the main thread reaches a frame's 16 ms, is
    nothing moving (a control held at its full pull, a turn's transition before the tool bar
    slides): it is counted as a pause, not as a frame interval. None when nothing moved."""
    longest, intervals, pauses = 0.0, [], 0
    for start, end in segments:
        changed = [t for t, c in frames if c and start <= t < end]
        if len(changed) < 2:
            return None
        first, last = changed[0], changed[-1]
        longest = max(longest, longest_busy(busy, start, last + 1e-6))
        times = [t for t, _ in frames if first <= t <= last]
        for a, b in zip(times, times[1:]):
            if b - a > PAUSE and longest_busy(busy, a, b) < 16.0:
                pauses += 1
            else:
                intervals.append((b - a) * 1000.0)
    return longest, intervals, (segments[0][0], segments[-1][1]), pauses


def xdotool(env, *words):
    subprocess.run(["xdotool", *words], env=env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def display_is_managed(env):
    """Whether a window manager manages the display (its check window names itself)."""
    def named(arguments):
        answer = subprocess.run(["xprop", *arguments, "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True, text=True).stdout
        mark = answer.find("window id # ")
        return answer[mark + 12:].split()[0] if mark >= 0 and answer[mark + 12:].split() else ""
    check = named(["-root"])
    return bool(check) and named(["-id", check]) == check


class WindowManager:
    """openbox on the display for the length of a scene (none is started where one manages it)."""

    def __init__(self, env):
        self.env, self.proc = env, None
        if display_is_managed(env):
            return
        self.proc = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not display_is_managed(env) and time.monotonic() < deadline:
            time.sleep(0.05)

    def stop(self):
        if not self.proc:
            return
        self.proc.terminate()
        self.proc.wait()
        deadline = time.monotonic() + 5
        while display_is_managed(self.env) and time.monotonic() < deadline:
            time.sleep(0.02)


def resize_window(env, pid, width, height):
    # --all keeps the process id a condition: without it, a window manager's frames match too.
    xdotool(env, "search", "--sync", "--onlyvisible", "--all", "--pid", str(pid), "", "windowsize", "--sync", "%1", str(width), str(height))


def app_env(bundle, trace, stacks=False):
    env = dict(os.environ)
    for folder in ("CONFIG", "CACHE", "DATA"):
        os.makedirs(os.path.join(bundle.home, folder.lower()), exist_ok=True)
        env["XDG_%s_HOME" % folder] = os.path.join(bundle.home, folder.lower())
    if trace:
        env["SITESHELL_MAIN_LOOP_TRACE"] = trace
    if stacks:
        env["SITESHELL_MAIN_LOOP_TRACE_STACKS"] = "1"
    return env


def trace_of(scratch, bundle, scene):
    return os.path.join(scratch, "trace-%s-%s.txt" % (bundle.name, scene))


def run_scene(scene, app, bundle, server, scratch, timeout, stacks=False, bare=None):
    trace = trace_of(scratch, bundle, scene)
    env = app_env(bundle, trace, stacks)
    server.onload.clear()
    manager = WindowManager(env) if scene == "tool-bar" else None
    spawn = time.monotonic()
    command = [bare, bundle.config["url"]] if bundle.name.startswith("bare-") else [app, "--bundle", bundle.folder]
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        splash = bundle.splash()
        if scene == "spinner":
            time.sleep(max(0.0, spawn + splash + 3.7 - time.monotonic()))
            first = splash + (1.0 if splash else 2.0)
            busy, frames = read_trace(trace)
            # The spinner draws its steps inside its view (no frame is marked): before the page's
            # answer nothing else paints, so every frame counts.
            return measure(busy, frames, spawn + first, spawn + first + 1.5)
        if not server.onload.wait(timeout):
            return None
        if scene == "guide-2000":
            time.sleep(4.2)
            busy, frames = read_trace(trace)
            return measure(busy, frames, server.onload_time + 1.0, server.onload_time + 4.0, own=True)
        if scene == "guide-gif":
            time.sleep(1.0)
            for _ in range(bundle.guide_page):
                xdotool(env, "mousemove", "300", "400", "mousedown", "1", "mousemove", "200", "400",
                        "mousemove", "60", "400", "mouseup", "1")
                time.sleep(0.4)
            time.sleep(0.6)
            start = time.monotonic()
            time.sleep(3.0)
            busy, frames = read_trace(trace)
            return measure(busy, frames, start, start + 3.0, own=True)
        # The splash is over and the page has settled.
        time.sleep(max(1.0, spawn + splash + 1.0 - time.monotonic()))
        if scene == "scroll":
            xdotool(env, "mousemove", "187", "400")
            # The page draws the pointer's arrival (hover) at once: that frame is not the
            # scroll's, and counted it would make the wait for the first step's frame an
            # interval of the scroll.
            time.sleep(0.3)
            start = time.monotonic()
            xdotool(env, "click", "--repeat", "40", "--delay", "50", "5")
            end = time.monotonic()
            time.sleep(0.3)
            busy, frames = read_trace(trace)
            return measure(busy, frames, start, end)[:4] + (50.0,)
        if scene == "side-menu":
            xdotool(env, "mousemove", "80", "400")
            start = time.monotonic()
            xdotool(env, "mousedown", "1")
            moves = []
            for step in range(1, 21):
                xdotool(env, "mousemove", str(80 + step * 12), "400")
                moves.append(time.monotonic())
                time.sleep(0.015)
            xdotool(env, "mouseup", "1")
            time.sleep(0.6)
            segments = [(start, time.monotonic())]
            # The menu follows the pointer, which moves at the pace of xdotool's starts.
            pace = statistics.median(intervals_of(moves))
        elif scene == "pull":
            xdotool(env, "mousemove", "187", "300")
            start = time.monotonic()
            xdotool(env, "click", "--repeat", "25", "--delay", "40", "4")
            time.sleep(1.5)
            segments = [(start, time.monotonic())]
            pace = 40.0
        else:
            segments, pace = [], None
            for width, height in ((SCREEN[1], SCREEN[0]), SCREEN):
                start = time.monotonic()
                resize_window(env, proc.pid, width, height)
                time.sleep(1.0)
                segments.append((start, time.monotonic()))
        busy, frames = read_trace(trace)
        measured = measure_movement(busy, frames, segments)
        return measured + (pace,) if measured else "nothing moved"
    finally:
        launch.end_run(proc, bundle.home)
        if manager:
            manager.stop()


def warm_up(app, bundle, server, timeout):
    """A first, uncounted launch: it shows the guide pages, so that the counted ones show the page."""
    env = app_env(bundle, None)
    server.onload.clear()
    proc = subprocess.Popen([app, "--bundle", bundle.folder], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        server.onload.wait(timeout)
        time.sleep(1.0)
    finally:
        launch.end_run(proc, bundle.home)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--bundles", default="bench,bare,demo,example")
    parser.add_argument("--scenes", default=",".join(SCENES))
    parser.add_argument("--app", default=os.path.join(ROOT, "build", "siteshell"))
    parser.add_argument("--bare", default=os.path.join(ROOT, "build", "bench", "bare-webkit-window"))
    parser.add_argument("--gif-tool", default=os.path.join(ROOT, "build", "bench", "animated-gif"))
    parser.add_argument("--timeout", type=float, default=30.0)
    parser.add_argument("--keep-traces", metavar="FOLDER",
                        help="copy each run's trace into FOLDER (named bundle-scene-round.txt) to read frame by frame")
    parser.add_argument("--stacks", action="store_true",
                        help="sample the main thread's stack in stretches over 16 ms and print them (slows those stretches a little)")
    args = parser.parse_args()
    scenes = args.scenes.split(",")
    for scene in scenes:
        if scene not in SCENES:
            parser.error("unknown scene %s" % scene)
    bundle_names = args.bundles.split(",")
    for name in bundle_names:
        if name not in BUNDLES:
            parser.error("unknown bundle %s" % name)

    xvfb = None
    if not os.environ.get("DISPLAY"):
        xvfb, display = launch.start_xvfb()
        os.environ["DISPLAY"] = display
    server = launch.Server()
    server.RequestHandlerClass = SlowHandler
    # An app ended in the middle of a scene drops its connections; that is not the server's fault.
    server.handle_error = lambda request, address: None
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    scratch = tempfile.mkdtemp(prefix="smooth-bench-")
    try:
        # (bundle, scene) -> Bundle, for the scenes that apply.
        cells = {}
        for name in bundle_names:
            source = BUNDLES[name]
            source_config = {}
            if source:
                with open(os.path.join(source, "config.json"), encoding="utf-8") as f:
                    source_config = json.load(f)
            for scene in scenes:
                config = scene_config(name, source_config, scene, base)
                if config is None:
                    continue
                files = []
                if scene == "guide-2000":
                    gif = os.path.join(scratch, "guide.gif")
                    subprocess.run([args.gif_tool, gif, "2000", "8"], check=True)
                    files = [(gif, "guide0")]
                label = "%s-%s" % (name, scene)
                folder = write_bundle(scratch, label, config, source, files)
                # The guide scenes are a first launch each time; the others keep warm folders.
                page = gif_guide_page(source, config.get("guide", 0)) if scene == "guide-gif" else None
                cells[(name, scene)] = Bundle(label, folder, config, os.path.join(scratch, "home-" + label), page)
                if not scene.startswith("guide") and source:
                    warm_up(args.app, cells[(name, scene)], server, args.timeout)
        results = {cell: [] for cell in cells}
        failures = {cell: [] for cell in cells}
        loads = []
        order = list(cells)
        for i in range(args.runs):
            loads.append(os.getloadavg()[0])
            turn = i % len(order)
            for cell in order[turn:] + order[:turn]:
                bundle = cells[cell]
                if cell[1].startswith("guide"):
                    shutil.rmtree(bundle.home, ignore_errors=True)
                run = run_scene(cell[1], args.app, bundle, server, scratch, args.timeout, args.stacks, args.bare)
                if run is None or isinstance(run, str):
                    why = run or "no onload within %.0f s" % args.timeout
                    print("round %d, %s, %s: %s" % (i + 1, cell[0], cell[1], why), file=sys.stderr)
                    failures[cell].append(why)
                    continue
                # The main thread's busy time over the counted stretch (stretches of 1 ms or more).
                counted = run[2]
                busy = read_trace(trace_of(scratch, bundle, cell[1]))[0]
                run = tuple(run) + (sum(d for t, d in busy if counted[0] <= t < counted[1]),)
                results[cell].append(run)
                if args.keep_traces:
                    os.makedirs(args.keep_traces, exist_ok=True)
                    shutil.copy(trace_of(scratch, bundle, cell[1]), os.path.join(args.keep_traces, "%s-%s-%d.txt" % (cell[0], cell[1], i + 1)))
                print("round %d, %s, %s: longest busy %.1f, frame p99 %.1f, median %.1f, frames %d, busy total %.0f" % (
                    i + 1, cell[0], cell[1], run[0], percentile(run[1], 0.99), percentile(run[1], 0.5), len(run[1]) + 1, run[-1]), file=sys.stderr)
                if args.stacks:
                    trace = trace_of(scratch, bundle, cell[1])
                    print_long_stretches("round %d, %s, %s" % (i + 1, cell[0], cell[1]), trace, read_trace(trace)[0], *run[2])

        print("medians of %d rounds; times in ms" % args.runs)
        for name in bundle_names:
            print()
            print("bundle %s" % name)
            print("%-11s %5s %14s %12s %12s %8s %7s %6s %10s" % ("scene", "runs", "longest busy", "frame p99", "frame median", "frames", "pauses", "input", "busy total"))
            for scene in scenes:
                if (name, scene) not in cells:
                    continue
                runs = results[(name, scene)]
                if not runs:
                    print("%-11s no run finished (%s)" % (scene, "; ".join(sorted(set(failures[(name, scene)])))))
                    continue
                print("%-11s %5d %14.1f %12.1f %12.1f %8d %7d %s %10.0f" % (
                    scene, len(runs),
                    statistics.median(r[0] for r in runs),
                    statistics.median(percentile(r[1], 0.99) for r in runs),
                    statistics.median(percentile(r[1], 0.5) for r in runs),
                    statistics.median(len(r[1]) + 1 for r in runs),
                    statistics.median(r[3] for r in runs),
                    "%6.0f" % statistics.median(r[4] for r in runs) if runs[0][4] else "     -",
                    statistics.median(r[-1] for r in runs)))
        teardown.print_load_average(loads)
        return 0
    finally:
        teardown.tear_down(server, scratch, xvfb)


if __name__ == "__main__":
    sys.exit(main())
