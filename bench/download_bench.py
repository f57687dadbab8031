#!/usr/bin/python3
"""Download throughput of the launcher's download code against curl, in one run.

    /usr/bin/python3 bench/download_bench.py --bench build/linux/bin/download_bench
                     [--size-mb 200] [--rounds 5]

Both fetch the same file of SIZE MiB from the demo interface server on loopback
(tools/demo_site/interface_server.py) into a file on the same disk, alternating,
ROUNDS times each (who goes first alternates). Prints each round, the median
throughput and CPU time of both, and the throughput ratio launcher/curl (1.0 =
as fast as curl). On a loaded machine the wall times scatter; the CPU times show
what each client itself costs.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tools", "demo_site"))
import launch  # noqa: E402  (tools/demo_site/launch.py)


def start_server(files, log):
    try:
        return launch.start_server("interface_server.py", ["--files", files], stderr=log)
    except RuntimeError as e:
        sys.exit("the interface server did not start: %s" % e)


def timed(cmd):
    """(wall seconds, CPU seconds) of one run of `cmd`."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("%s failed" % cmd[0])
    return time.monotonic() - start, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bench", required=True, help="the download_bench program")
    parser.add_argument("--size-mb", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    curl = shutil.which("curl")
    if not curl:
        sys.exit("curl is not installed")
    work = tempfile.mkdtemp(prefix="qelmar-download-bench-")
    try:
        files = os.path.join(work, "files")
        os.mkdir(files)
        size = args.size_mb << 20
        with open(os.path.join(files, "big.bin"), "wb") as f:
            chunk = os.urandom(1 << 20)
            for _ in range(args.size_mb):
                f.write(chunk)
        with open(os.path.join(work, "server.log"), "wb") as log:
            server, base = start_server(files, log)
        url = base + "/download/big.bin"
        out = os.path.join(work, "out.bin")
        try:
            runs = {"launcher": [args.bench, url, out], "curl": [curl, "-s", "-o", out, url]}
            times = {name: [] for name in runs}
            cpu = {name: [] for name in runs}
            timed(runs["curl"])  # warm the page cache and the server
            for i in range(args.rounds):
                # Whole process runs, start-up included; who goes first alternates.
                order = ["launcher", "curl"] if i % 2 == 0 else ["curl", "launcher"]
                for name in order:
                    wall, used = timed(runs[name])
                    assert os.path.getsize(out) == size
                    os.remove(out)
                    times[name].append(wall)
                    cpu[name].append(used)
                print("round %d: launcher %.3f s (CPU %.3f s), curl %.3f s (CPU %.3f s)"
                      % (i + 1, times["launcher"][-1], cpu["launcher"][-1], times["curl"][-1],
                         cpu["curl"][-1]))
        finally:
            server.terminate()
            server.wait()
        mib = size / (1 << 20)
        a, b = statistics.median(times["launcher"]), statistics.median(times["curl"])
        print("launcher download code: %.0f MiB/s, CPU %.3f s (medians of %d)"
              % (mib / a, statistics.median(cpu["launcher"]), args.rounds))
        print("curl:                   %.0f MiB/s, CPU %.3f s (medians of %d)"
              % (mib / b, statistics.median(cpu["curl"]), args.rounds))
        print("throughput ratio launcher/curl: %.2f" % (b / a))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
