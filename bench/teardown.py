"""What every benchmark in bench/ does at its end: print the load average seen during its runs
(the machine may be shared, and its figures are read against that) and stop what it started."""
import shutil
import statistics


def print_load_average(loads):
    """loads: the 1-minute load average sampled at each round's start."""
    if not loads:
        print("load average (1 min) during the runs: no round ran")
        return
    print("load average (1 min) during the runs: median %.1f, from %.1f to %.1f" % (
        statistics.median(loads), min(loads), max(loads)))


def tear_down(server, scratch, xvfb):
    """Stops the page server, removes the scratch folder and ends the Xvfb the benchmark started
    (None when it used the DISPLAY it was given)."""
    server.shutdown()
    shutil.rmtree(scratch, ignore_errors=True)
    if xvfb:
        xvfb.terminate()
        xvfb.wait()
