#!/usr/bin/env python3
"""Launch benchmark: how long the app takes from spawn to its first page's onload, and how much
memory its whole process tree holds, against a bare engine window showing the same page.

Both programs load one local page (about 30 KB of text and three images) served by this script
on 127.0.0.1; the page reports its onload to the same server. Runs are interleaved (app, bare,
app, bare, ...) so a drift in the machine's speed hits both alike. For each run the script takes
the time from spawn to the onload report, then waits a second and adds up the proportional set
size (PSS) of every process in the program's tree (UI, web and network processes). It prints
each figure's median and the ratio app / bare, the median of the rounds' own ratios (each
round's app run over its bare run, which a machine busy with other work spoils less), and the
load average while it ran.

Usage (from the top of the repository, after scripts/build):
    python3 bench/launch/launch-bench.py [--runs N] [--app build/siteshell]
        [--bare build/bench/bare-webkit-window]
Without a DISPLAY it starts its own Xvfb.
"""
import argparse
import http.server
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
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def png(width, height, seed):
    rows = b"".join(b"\x00" + bytes(((x * seed + y * 7 + c * 50) & 0xFF) for x in range(width) for c in range(3))
                    for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def page():
    paragraph = ("<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                 "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud "
                 "exercitation ullamco laboris nisi ut aliquip ex ea commodo consequat.</p>\n")
    body = "".join(paragraph if i % 20 else '<img src="/img%d.png" width="160" height="120">\n' % (i // 20)
                   for i in range(60))
    html = ("<!doctype html><html><head><meta charset='utf-8'><title>Launch</title>"
            "<style>body{font-family:sans-serif;margin:8px}img{display:block}</style>"
            "<script>addEventListener('load',function(){new Image().src='/onload?'+Date.now();});</script>"
            "</head><body><h1>Launch benchmark</h1>\n" + body)
    while len(html) < 30000:
        html += paragraph
    return (html + "</body></html>").encode()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.files = {"/page.html": ("text/html; charset=utf-8", page())}
        for i in range(3):
            self.files["/img%d.png" % i] = ("image/png", png(160, 120, i + 3))
        self.onload = threading.Event()
        self.onload_time = None


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/onload":
            if not self.server.onload.is_set():
                self.server.onload_time = time.monotonic()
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


def run_once(server, command, env, timeout):
    server.onload.clear()
    start = time.monotonic()
    proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        if not server.onload.wait(timeout):
            return None, None
        seconds = server.onload_time - start
        time.sleep(1.0)
        memory = pss_kib(tree(proc.pid))
        return seconds, memory
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = f.readline().strip()
    return xvfb, ":" + display


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--app", default=os.path.join(ROOT, "build", "siteshell"))
    parser.add_argument("--bare", default=os.path.join(ROOT, "build", "bench", "bare-webkit-window"))
    parser.add_argument("--timeout", type=float, default=30.0)
    args = parser.parse_args()

    xvfb = None
    if not os.environ.get("DISPLAY"):
        xvfb, display = start_xvfb()
        os.environ["DISPLAY"] = display
    server = Server()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/page.html" % server.server_address[1]

    scratch = tempfile.mkdtemp(prefix="launch-bench-")
    try:
        bundle = os.path.join(scratch, "bundle")
        os.makedirs(bundle)
        shutil.copy(os.path.join(ROOT, "resources", "Info.plist"), bundle)
        with open(os.path.join(bundle, "config.json"), "w") as f:
            f.write('{"titleBarText":"Launch","url":"%s","webViewType":0,"loadingAnimationType":1,'
                    '"supportActionBar":true,"wxAppId":"wx0","qqAppId":"1"}' % url)
        commands = {
            "app": [args.app, "--bundle", bundle],
            "bare": [args.bare, url],
        }
        envs = {}
        for name in commands:
            env = dict(os.environ)
            for kind in ("CONFIG", "CACHE", "DATA"):
                env["XDG_%s_HOME" % kind] = os.path.join(scratch, name, kind.lower())
            envs[name] = env
        results = {name: ([], []) for name in commands}
        rounds = []
        loads = []
        for name in commands:  # one warm-up each: caches, fonts, the engine's first start
            run_once(server, commands[name], envs[name], args.timeout)
        for i in range(args.runs):
            loads.append(os.getloadavg()[0])
            # Who goes first alternates, so neither always starts on the heels of the other.
            order = list(commands) if i % 2 == 0 else list(reversed(commands))
            this_round = {}
            for name in order:
                seconds, memory = run_once(server, commands[name], envs[name], args.timeout)
                if seconds is None:
                    print("run %d of %s: no onload within %.0f s" % (i + 1, name, args.timeout), file=sys.stderr)
                    continue
                results[name][0].append(seconds)
                results[name][1].append(memory)
                this_round[name] = (seconds, memory)
            if len(this_round) == 2:
                rounds.append((this_round["app"][0] / this_round["bare"][0], this_round["app"][1] / this_round["bare"][1]))
        print("%-6s %5s %14s %14s" % ("", "runs", "onload (s)", "PSS (MiB)"))
        medians = {}
        for name, (times, memories) in results.items():
            if not times:
                print("%-6s no run finished" % name)
                return 1
            medians[name] = (statistics.median(times), statistics.median(memories) / 1024)
            print("%-6s %5d %14.3f %14.1f" % (name, len(times), medians[name][0], medians[name][1]))
        print("ratio app / bare: onload %.2f, PSS %.2f" % (medians["app"][0] / medians["bare"][0],
                                                          medians["app"][1] / medians["bare"][1]))
        if rounds:
            print("median of the rounds' ratios: onload %.2f, PSS %.2f" % (statistics.median(r[0] for r in rounds),
                                                                         statistics.median(r[1] for r in rounds)))
        print("load average (1 min) during the runs: median %.1f, from %.1f to %.1f" % (statistics.median(loads), min(loads), max(loads)))
        return 0
    finally:
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
