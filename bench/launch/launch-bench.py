#!/usr/bin/env python3
"""Launch benchmark: how long the app takes from spawn to its first page's onload, and how much
memory its whole process tree holds, against a bare engine window showing the same page.

The app runs with the bundles users run: the default configuration (a config.json with "name"
and "url" only), the demo bundle (resources/) and the example bundle (examples/field-notes/),
each with its "url" pointed at the benchmark's page. Every configuration is measured with fresh
user folders (empty configuration, cache and data folders for each run: a first launch) and with
warm ones (the same folders run after run), and the bare window gets the same folders treatment.

The page is served by this script on 127.0.0.1: about 30 KB of text under headings, a style
sheet, three images and a script that builds a table of contents from the headings (the DOM
changes before onload). At onload the page reports its Navigation Timing to the server.

Runs are interleaved: each round runs every configuration and folder kind, the app and the bare
window one after the other (who goes first alternates), so a drift in the machine's speed hits
both alike. For each run the script takes the time from spawn to the onload report, then waits
a second and adds up the proportional set size (PSS) of every process in the program's tree
(UI, web and network processes). It prints, per configuration and folder kind, the medians of
both programs, the median of the rounds' own ratios app / bare (which a machine busy with other
work spoils less), the Navigation Timing split of both programs (from spawn to the navigation's
start, then from there to the response's end, the commit, the DOM ready and the onload), and
the load average while it ran.

Usage (from the top of the repository, after scripts/build):
    python3 bench/launch/launch-bench.py [--runs N] [--configs default,demo,example]
        [--folders fresh,warm] [--app build/siteshell] [--bare build/bench/bare-webkit-window]
Without a DISPLAY it starts its own Xvfb.
"""
import argparse
import http.server
import json
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import teardown  # noqa: E402

# The Navigation Timing split, in the order a load passes through it: (label, attribute).
SPLIT = (
    ("response", "responseEnd"),
    ("commit", "domLoading"),
    ("DOM ready", "domContentLoadedEventEnd"),
    ("onload", "loadEventStart"),
)


def png(width, height, seed):
    rows = b"".join(b"\x00" + bytes(((x * seed + y * 7 + c * 50) & 0xFF) for x in range(width) for c in range(3))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


STYLE = b"""body { font-family: sans-serif; margin: 8px; line-height: 1.4; color: #222; }
h1 { font-size: 1.6em; color: #1e5a8a; }
h2 { font-size: 1.2em; border-bottom: 1px solid #ccc; padding-bottom: 2px; }
nav#toc { background: #f3f6f9; border: 1px solid #d5dde5; padding: 4px 12px; margin: 8px 0; }
nav#toc li { margin: 2px 0; }
img { display: block; margin: 8px auto; border-radius: 4px; }
"""

# Builds a table of contents from the headings before onload, then reports the timing.
SCRIPT = """<script>
(function () {
  var headings = document.querySelectorAll('h2');
  var nav = document.createElement('nav');
  nav.id = 'toc';
  var list = document.createElement('ul');
  for (var i = 0; i < headings.length; i++) {
    headings[i].id = 'section' + i;
    var item = document.createElement('li');
    var link = document.createElement('a');
    link.href = '#section' + i;
    link.textContent = headings[i].textContent;
    item.appendChild(link);
    list.appendChild(item);
  }
  nav.appendChild(list);
  document.body.insertBefore(nav, document.body.children[1]);
})();
addEventListener('load', function () {
  var t = performance.timing, r = {};
  ['navigationStart', 'responseEnd', 'domLoading', 'domContentLoadedEventEnd', 'loadEventStart'].forEach(function (k) { r[k] = t[k]; });
  new Image().src = '/onload?' + encodeURIComponent(JSON.stringify(r));
});
</script>"""


def page():
    paragraph = ("<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                 "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
                 "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat.</p>\n")
    parts = []
    for i in range(60):
        if i % 6 == 0:
            parts.append("<h2>Section %d</h2>\n" % (i // 6 + 1))
        if i % 20 == 10:
            parts.append('<img src="/img%d.png" width="160" height="120" alt="">\n' % (i // 20))
        parts.append(paragraph)
    html = ("<!doctype html><html><head><meta charset='utf-8'><title>Launch</title>"
            "<meta name='viewport' content='width=device-width'>"
            "<link rel='stylesheet' href='/style.css'>"
            "</head><body><h1>Launch benchmark</h1>\n" + "".join(parts))
    while len(html) < 30000:
        html += paragraph
    return (html + SCRIPT + "</body></html>").encode()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.files = {"/page.html": ("text/html; charset=utf-8", page()), "/style.css": ("text/css", STYLE)}
        for i in range(3):
            self.files["/img%d.png" % i] = ("image/png", png(160, 120, i + 3))
        self.onload = threading.Event()
        self.onload_time = None
        self.timing = None


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/onload":
            if not self.server.onload.is_set():
                self.server.onload_time = time.monotonic()
                try:
                    self.server.timing = json.loads(urllib.parse.unquote(query))
                except ValueError:
                    self.server.timing = None
                self.server.onload.set()
            self.send_response(204)
            self.end_headers()
            return
        kind, data = self.server.files.get(path, (None, None))
        if data is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def tree(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def pss_kib(pids):
    total = 0
    for p in pids:
        try:
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
                        break
        except OSError:
            pass
    return total


class Run:
    """One launch's figures: seconds from spawn to the onload report, PSS in KiB, and the split
    in milliseconds (spawn to the navigation's start, then each mark from the navigation's start)."""

    def __init__(self, seconds, memory, start, split):
        self.seconds, self.memory, self.start, self.split = seconds, memory, start, split


def end_strays(root):
    """Ends what a run left behind outside its process group: the session bus that a program
    without one starts for the display, and the accessibility bus that bus starts, both of which
    outlive the program. They are found by the run's own user folders in their environment."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if ("XDG_CACHE_HOME=%s" % os.path.join(root, "cache")).encode() in environment:
            try:
                os.kill(int(entry), signal.SIGTERM)
            except OSError:
                pass


def end_run(proc, root):
    """Ends a program started in its own session: its whole process group, then what it left
    outside it (end_strays)."""
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()
    end_strays(root)


def run_once(server, command, env, timeout):
    server.onload.clear()
    server.timing = None
    spawned_wall = time.time()
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        if not server.onload.wait(timeout):
            return None
        seconds = server.onload_time - start
        timing = server.timing or {}
        origin = timing.get("navigationStart") or 0
        split = {attribute: timing[attribute] - origin for _, attribute in SPLIT if timing.get(attribute)}
        time.sleep(1.0)
        memory = pss_kib(tree(proc.pid))
        return Run(seconds, memory, origin - spawned_wall * 1000 if origin else None, split)
    finally:
        end_run(proc, os.path.dirname(env["XDG_CACHE_HOME"]))


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = f.readline().strip()
    return xvfb, ":" + display


def make_bundles(scratch, url):
    """The app's bundles by configuration name, each pointed at the benchmark's page."""
    bundles = {}
    default = os.path.join(scratch, "bundle-default")
    os.makedirs(default)
    with open(os.path.join(default, "config.json"), "w") as f:
        json.dump({"name": "Launch", "url": url}, f)
    bundles["default"] = default
    for name, source in (("demo", os.path.join(ROOT, "resources")), ("example", os.path.join(ROOT, "examples", "field-notes"))):
        target = os.path.join(scratch, "bundle-" + name)
        # The bundle's own site is not served here.
        shutil.copytree(source, target, ignore=shutil.ignore_patterns("site"))
        with open(os.path.join(target, "config.json"), encoding="utf-8") as f:
            config = json.load(f)
        config["url"] = url
        with open(os.path.join(target, "config.json"), "w", encoding="utf-8") as f:
            json.dump(config, f, ensure_ascii=False, indent=4)
        bundles[name] = target
    return bundles


class Folders:
    """User folders (configuration, cache, data) for a program's runs: fresh ones for every run,
    or warm ones kept for every run of the same program and configuration."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.count = 0

    def env(self, base, program, config, kind):
        if kind == "fresh":
            self.count += 1
            root = os.path.join(self.scratch, "fresh", str(self.count))
        else:
            root = os.path.join(self.scratch, "warm", program + "-" + config)
        env = dict(base)
        for folder in ("CONFIG", "CACHE", "DATA"):
            path = os.path.join(root, folder.lower())
            os.makedirs(path, exist_ok=True)
            env["XDG_%s_HOME" % folder] = path
        return env, root

    def done(self, root, kind):
        if kind == "fresh":
            shutil.rmtree(root, ignore_errors=True)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def describe_split(runs):
    start = median(run.start for run in runs)
    marks = ["start %5.0f" % start if start is not None else "start     -"]
    for label, attribute in SPLIT:
        value = median(run.split.get(attribute) for run in runs)
        marks.append("%s %+5.0f" % (label, value) if value is not None else "%s     -" % label)
    return " | ".join(marks)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=7, help="rounds (each runs every configuration and folder kind)")
    parser.add_argument("--configs", default="default,demo,example")
    parser.add_argument("--folders", default="fresh,warm")
    parser.add_argument("--app", default=os.path.join(ROOT, "build", "siteshell"))
    parser.add_argument("--bare", default=os.path.join(ROOT, "build", "bench", "bare-webkit-window"))
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()
    configs = args.configs.split(",")
    kinds = args.folders.split(",")
    for name in configs:
        if name not in ("default", "demo", "example"):
            parser.error("unknown configuration %s" % name)
    for kind in kinds:
        if kind not in ("fresh", "warm"):
            parser.error("unknown folder kind %s" % kind)

    xvfb = None
    if not os.environ.get("DISPLAY"):
        xvfb, display = start_xvfb()
        os.environ["DISPLAY"] = display
    server = Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/page.html" % server.server_address[1]

    scratch = tempfile.mkdtemp(prefix="launch-bench-")
    try:
        bundles = make_bundles(scratch, url)
        folders = Folders(scratch)
        commands = {config: {"app": [args.app, "--bundle", bundles[config]], "bare": [args.bare, url]} for config in configs}
        cells = [(config, kind) for config in configs for kind in kinds]
        results = {cell: {"app": [], "bare": []} for cell in cells}
        ratios = {cell: [] for cell in cells}
        loads = []

        def launch(config, kind, program):
            env, root = folders.env(os.environ, program, config, kind)
            try:
                return run_once(server, commands[config][program], env, args.timeout)
            finally:
                folders.done(root, kind)

        # One warm-up each: the system's caches, the engine's first start, and the warm folders.
        for config, kind in cells:
            for program in ("app", "bare"):
                launch(config, kind, program)
        for i in range(args.runs):
            loads.append(os.getloadavg()[0])
            for index, (config, kind) in enumerate(cells):
                # Who goes first alternates, so neither always starts on the heels of the other.
                order = ("app", "bare") if (i + index) % 2 == 0 else ("bare", "app")
                this_round = {}
                for program in order:
                    run = launch(config, kind, program)
                    if run is None:
                        print("round %d, %s %s, %s: no onload within %.0f s" % (i + 1, config, kind, program, args.timeout), file=sys.stderr)
                        continue
                    results[(config, kind)][program].append(run)
                    this_round[program] = run
                if len(this_round) == 2:
                    ratios[(config, kind)].append((this_round["app"].seconds / this_round["bare"].seconds,
                                                  this_round["app"].memory / this_round["bare"].memory))

        print("%-16s %-5s %5s %11s %10s   %s" % ("", "", "runs", "onload (s)", "PSS (MiB)", "Navigation Timing (ms): spawn to start, then from start"))
        status = 0
        for cell in cells:
            for program in ("app", "bare"):
                runs = results[cell][program]
                label = "%s, %s" % cell if program == "app" else ""
                if not runs:
                    print("%-16s %-5s no run finished" % (label, program))
                    status = 1
                    continue
                print("%-16s %-5s %5d %11.3f %10.1f   %s" % (label, program, len(runs), median(r.seconds for r in runs),
                                                          median(r.memory for r in runs) / 1024, describe_split(runs)))
            if ratios[cell]:
                print("%-16s %-5s rounds' ratios app / bare (median of %d): onload %.2f, PSS %.2f" % (
                    "", "", len(ratios[cell]), median(r[0] for r in ratios[cell]), median(r[1] for r in ratios[cell])))
        teardown.print_load_average(loads)
        return status
    finally:
        teardown.tear_down(server, scratch, xvfb)


if __name__ == "__main__":
    sys.exit(main())
