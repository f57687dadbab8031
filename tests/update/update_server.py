#!/usr/bin/python3
"""Starts and stops the interface server that the update tests talk to.

    update_server.py start DIR --key PRIVATE.pem --launcher NEW_LAUNCHER
                           [--offer FILE ...]
    update_server.py stop DIR

start: fills DIR/files with the download bodies the tests expect, the launcher
and every FILE offered under its own name (each signed with sign.sh beside it,
NAME.sig), empties DIR/config.json, starts
tools/demo_site/interface_server.py on a free loopback port in a session of its
own, and writes its address to DIR/server.url and its process id to
DIR/server.pid. stop: ends that server (and only it).

Bodies: body_N.bin holds N bytes, byte i being (i * 131 + 7) mod 256.

The server's hostile answers are chosen by the tests through the address and the
configuration (see tools/demo_site/interface_server.py): download variants such as
length/N/ (a Content-Length that is not the body's), endless/ (bytes without end
after the file, also beside a chunked coding), trickle/MS/ (one byte every MS
milliseconds), stall/ and half/; check replies with "trickle_ms" and "length".
"""

import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "demo_site"))
import launch  # noqa: E402  (tools/demo_site/launch.py)

SERVER = os.path.join(launch.HERE, "interface_server.py")
SIGN = os.path.join(ROOT, "tools", "demo_site", "sign.sh")
BODY_SIZES = [0, 1024, 1000, 262144, 262145, 1000000]


def body(size):
    return bytes((i * 131 + 7) & 0xFF for i in range(size))


def sign(key, path):
    subprocess.run(["bash", SIGN, "sign", key, path], check=True,
                   stdout=subprocess.DEVNULL)


def is_our_server(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return SERVER.encode() in f.read()
    except OSError:
        return False


def stop(work):
    pid_file = os.path.join(work, "server.pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        return 0
    if is_our_server(pid):
        os.kill(pid, signal.SIGTERM)
        for _ in range(100):
            if not is_our_server(pid):
                break
            time.sleep(0.05)
        else:
            os.kill(pid, signal.SIGKILL)
    os.remove(pid_file)
    return 0


def start(work, key, launchers):
    stop(work)
    files = os.path.join(work, "files")
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    for size in BODY_SIZES:
        path = os.path.join(files, "body_%d.bin" % size)
        with open(path, "wb") as f:
            f.write(body(size))
        sign(key, path)
    for launcher in launchers:
        name = os.path.basename(launcher)
        shutil.copyfile(launcher, os.path.join(files, name))
        sign(key, os.path.join(files, name))
    config = os.path.join(work, "config.json")
    with open(config + ".tmp", "w") as f:
        f.write("{}\n")
    os.replace(config + ".tmp", config)

    try:
        with open(os.path.join(work, "server.log"), "ab") as log:
            proc, url = launch.start_server("interface_server.py",
                                            ["--config", config, "--files", files],
                                            stderr=log, new_session=True)
    except RuntimeError as e:
        sys.stderr.write("the interface server did not start: %s\n" % e)
        return 1
    with open(os.path.join(work, "server.pid"), "w") as f:
        f.write("%d\n" % proc.pid)
    with open(os.path.join(work, "server.url"), "w") as f:
        f.write(url + "\n")
    print("interface server %s (pid %d)" % (url, proc.pid))
    return 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "stop":
        return stop(argv[1])
    if len(argv) >= 6 and argv[0] == "start" and argv[2] == "--key" and argv[4] == "--launcher":
        offers = argv[6:]
        if len(offers) % 2 == 0 and all(a == "--offer" for a in offers[0::2]):
            os.makedirs(argv[1], exist_ok=True)
            return start(argv[1], argv[3], [argv[5]] + offers[1::2])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
