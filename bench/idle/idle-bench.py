#!/usr/bin/env python3
"""Idle benchmark: how often the app's process tree wakes, and how much CPU it uses, at rest with a
static page loaded, against a bare engine window and surf showing the same page.

The page and the bundles are the launch benchmark's (bench/launch/launch-bench.py): a static page
of text, a style sheet and three images on 127.0.0.1, nothing moving once it has loaded. Each run
starts the program with warm user folders (kept from a first, uncounted run, so the demo and
example bundles show their page and not the guide pages of a first launch) or, with --folders
fresh, empty ones; it waits for the page's onload, then counts over --window seconds from each
moment of --at (seconds after onload; by default 10 s, while an engine may still be settling,
and 25 s, once it has), for every thread of every process in the program's tree (UI, web and
network processes): the voluntary context switches (a thread going to sleep and so, later,
waking: the wake-ups) and the CPU time used (user + system). One launch gives every moment's
count.

The display is a managed desktop by default (--desktop managed: openbox, installed by
scripts/install-deps, runs on it unless a window manager already does), so each program's window
is the active one, as a program in front of its user is. On a display without a window manager
(--desktop bare) no window is ever active, and the engine then treats a page it paints itself
(without GL compositing) as one in the background: it drops the page's backing store 10 s after
the last paint, and the next redraw of any part of the page (the status bar's clock over it, at
the minute's turn) has the web process paint the whole page again.

Runs are interleaved (the app, the bare window and surf one after the other, who goes first
turns from round to round) and the medians of the rounds are printed per moment and program,
with the split by process kind and the median of the rounds' own ratios app / bare and
app / surf; --threads adds the medians by thread (the process kind and the thread's name; "main"
is a process's first thread, "(unnamed)" a thread that kept its process's name). surf (a small
browser on the same engine, installed by scripts/install-deps) runs with its home in the run's
folders; without it installed the benchmark leaves it out and says so. --before adds another build
of the app to every round (as "before"), so that a change is measured against the program without
it in the same rounds. A machine busy with other work spoils CPU times more than wake-up counts:
read the wake-ups first.

Usage (from the top of the repository, after scripts/build):
    python3 bench/idle/idle-bench.py [--runs N] [--configs default,demo,example]
        [--folders warm|fresh] [--at 10,25] [--window S] [--threads] [--desktop managed|bare]
        [--app build/siteshell] [--before OTHER-BUILD/siteshell]
        [--bare build/bench/bare-webkit-window] [--surf surf|none]
Without a DISPLAY it starts its own Xvfb.
"""
import argparse
import importlib.util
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

TICKS = os.sysconf("SC_CLK_TCK")


def kind_of(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            name = f.read().strip()
    except OSError:
        return None
    if name.startswith("WebKitWebProces"):
        return "web"
    if name.startswith("WebKitNetworkPr"):
        return "network"
    if name.startswith("dbus-") or name.startswith("at-spi"):
        # A bus a program started for itself (no session bus in the environment) is not its own.
        return None
    return "ui"


def sample(pids):
    """Per (pid, tid): (process kind, thread label, voluntary context switches, CPU ticks)."""
    found = {}
    for pid in pids:
        kind = kind_of(pid)
        if kind is None:
            continue
        try:
            tids = os.listdir("/proc/%d/task" % pid)
            with open("/proc/%d/comm" % pid) as f:
                process_name = f.read().strip()
        except OSError:
            continue
        for tid in tids:
            try:
                with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
                    name = f.read().strip()
                with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                    switches = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
                with open("/proc/%d/task/%s/stat" % (pid, tid)) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                ticks = int(fields[11]) + int(fields[12])
            except (OSError, StopIteration, ValueError, IndexError):
                continue
            if int(tid) == pid:
                label = "main"
            elif name == process_name:
                label = "(unnamed)"
            else:
                label = name
            found[(pid, tid)] = (kind, label, switches, ticks)
    return found


def difference(before, after):
    """Wake-ups and CPU milliseconds per process kind between two samples, and wake-ups per
    thread label (threads born in between count from zero)."""
    totals = {}
    threads = {}
    for key, (kind, label, switches, ticks) in after.items():
        _, _, switches0, ticks0 = before.get(key, (kind, label, 0, 0))
        wakes, cpu = totals.get(kind, (0, 0.0))
        totals[kind] = (wakes + switches - switches0, cpu + (ticks - ticks0) * 1000.0 / TICKS)
        threads[(kind, label)] = threads.get((kind, label), 0) + switches - switches0
    return {"kinds": totals, "threads": threads}


def run_once(server, command, env, moments, window, timeout):
    """The counts of one launch, one per moment (seconds after onload); None without onload.
    With no moments, the program runs a few seconds past its onload (a launch that fills its
    folders)."""
    server.onload.clear()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        if not server.onload.wait(timeout):
            return None
        onload = time.monotonic()
        if not moments:
            time.sleep(3)
            return []
        # Every start and end of a count is sampled once; counts may overlap.
        samples = {}
        for at in sorted(set(moments) | {m + window for m in moments}):
            time.sleep(max(0.0, onload + at - time.monotonic()))
            samples[at] = sample(launch.tree(proc.pid))
        return [difference(samples[m], samples[m + window]) for m in moments]
    finally:
        launch.end_run(proc, os.path.dirname(env["XDG_CACHE_HOME"]))


def display_is_managed():
    """A window manager names its check window on the root window, and the check window names
    itself (EWMH)."""
    def check(*where):
        answer = subprocess.run(["xprop"] + list(where) + ["_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True).stdout
        return answer.rsplit("# ", 1)[1].strip() if "window id # " in answer else None
    window = check("-root")
    return window is not None and check("-id", window) == window


def start_window_manager():
    """openbox on the display unless a window manager runs there already; the process to stop,
    or None."""
    if display_is_managed():
        return None
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 20
    while not display_is_managed():
        if time.monotonic() > deadline or manager.poll() is not None:
            manager.kill()
            sys.exit("openbox did not manage the display (scripts/install-deps installs it); --desktop bare runs without it")
        time.sleep(0.05)
    return manager


def wakes_of(run):
    return sum(w for w, _ in run["kinds"].values())


def report(moments, window, folders, desktop, configs, programs, results, ratios, threads):
    """Prints the medians of the rounds per moment; returns 1 when a program had no run."""
    status = 0
    for index, at in enumerate(moments):
        print("per %.0f s at rest, from %.0f s after onload, %s folders, %s desktop; medians of the rounds" % (window, at, folders, desktop))
        print("%-9s %-6s %5s %9s %8s   %s" % ("", "", "runs", "wake-ups", "CPU ms", "wake-ups / CPU ms by process: ui, web, network"))
        for config in configs:
            for program in programs:
                runs = [r[index] for r in results[config][program]]
                label = config if program == "app" else ""
                if not runs:
                    print("%-9s %-6s no run finished" % (label, program))
                    status = 1
                    continue
                total_wakes = statistics.median(wakes_of(r) for r in runs)
                total_cpu = statistics.median(sum(c for _, c in r["kinds"].values()) for r in runs)
                split = ", ".join("%d / %.0f" % (statistics.median(r["kinds"].get(k, (0, 0))[0] for r in runs),
                                                 statistics.median(r["kinds"].get(k, (0, 0))[1] for r in runs))
                                  for k in ("ui", "web", "network"))
                print("%-9s %-6s %5d %9d %8.0f   %s" % (label, program, len(runs), total_wakes, total_cpu, split))
                if threads:
                    labels = sorted({key for r in runs for key in r["threads"]})
                    medians = [(key, statistics.median(r["threads"].get(key, 0) for r in runs)) for key in labels]
                    shown = ["%s %s %g" % (kind, name, wakes) for (kind, name), wakes in medians if wakes]
                    print("%-9s %-6s   by thread: %s" % ("", "", ", ".join(shown) if shown else "none"))
            for peer, values in ratios[config].items():
                values = [v[index] for v in values]
                if values:
                    print("%-9s %-6s rounds' ratio of wake-ups app / %s (median of %d): %.2f" % (
                        "", "", peer, len(values), statistics.median(values)))
    return status


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3, help="rounds (each runs every configuration)")
    parser.add_argument("--configs", default="default,demo,example")
    parser.add_argument("--folders", default="warm", choices=("warm", "fresh"))
    parser.add_argument("--at", default="10,25", help="seconds from onload to each count's start")
    parser.add_argument("--window", type=float, default=10.0, help="seconds counted from each moment")
    parser.add_argument("--threads", action="store_true", help="also print the wake-ups by thread")
    parser.add_argument("--desktop", default="managed", choices=("managed", "bare"),
                        help="with a window manager (each window active) or without one")
    parser.add_argument("--app", default=os.path.join(ROOT, "build", "siteshell"))
    parser.add_argument("--before", help="another build of the app, measured in the same rounds")
    parser.add_argument("--bare", default=os.path.join(ROOT, "build", "bench", "bare-webkit-window"))
    parser.add_argument("--surf", default="surf", help="surf's command, or none to leave it out")
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()
    configs = args.configs.split(",")
    try:
        moments = [float(at) for at in args.at.split(",")]
    except ValueError:
        parser.error("--at takes seconds separated by commas, such as 10,25")
    if not moments or any(at < 0 for at in moments) or args.window <= 0:
        parser.error("--at needs moments of 0 s or more and --window a positive count of seconds")
    for name in configs:
        if name not in ("default", "demo", "example"):
            parser.error("unknown configuration %s" % name)

    xvfb = None
    if not os.environ.get("DISPLAY"):
        xvfb, display = launch.start_xvfb()
        os.environ["DISPLAY"] = display
    manager = start_window_manager() if args.desktop == "managed" else None
    server = launch.Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/page.html" % server.server_address[1]

    scratch = tempfile.mkdtemp(prefix="idle-bench-")
    try:
        bundles = launch.make_bundles(scratch, url)
        folders = launch.Folders(scratch)
        programs = ["app"] + (["before"] if args.before else []) + ["bare"]
        if args.surf != "none" and shutil.which(args.surf):
            programs.append("surf")
        elif args.surf != "none":
            print("surf is not installed (scripts/install-deps installs it): measured without it", file=sys.stderr)
        results = {config: {p: [] for p in programs} for config in configs}
        ratios = {config: {p: [] for p in programs[1:]} for config in configs}
        loads = []

        def measure(config, program, moments):
            command = {"app": [args.app, "--bundle", bundles[config]], "before": [args.before, "--bundle", bundles[config]],
                       "bare": [args.bare, url], "surf": [args.surf, url]}[program]
            env, root = folders.env(os.environ, program, config, args.folders)
            if program == "surf":
                env["HOME"] = root
            try:
                return run_once(server, command, env, moments, args.window, args.timeout)
            finally:
                folders.done(root, args.folders)

        if args.folders == "warm":
            # The first launch of each fills its folders; it is not counted.
            for config in configs:
                for program in programs:
                    measure(config, program, [])
        for i in range(args.runs):
            loads.append(os.getloadavg()[0])
            for index, config in enumerate(configs):
                turn = (i + index) % len(programs)
                order = programs[turn:] + programs[:turn]
                this_round = {}
                for program in order:
                    run = measure(config, program, moments)
                    if run is None:
                        print("round %d, %s, %s: no onload within %.0f s" % (i + 1, config, program, args.timeout), file=sys.stderr)
                        continue
                    results[config][program].append(run)
                    this_round[program] = run
                for peer in ratios[config]:
                    if "app" in this_round and peer in this_round:
                        ratios[config][peer].append([wakes_of(a) / max(wakes_of(b), 1)
                                                     for a, b in zip(this_round["app"], this_round[peer])])

        status = report(moments, args.window, args.folders, args.desktop, configs, programs, results, ratios, args.threads)
        teardown.print_load_average(loads)
        return status
    finally:
        if manager:
            manager.terminate()
            manager.wait()
        teardown.tear_down(server, scratch, xvfb)


if __name__ == "__main__":
    sys.exit(main())
