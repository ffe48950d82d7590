#!/usr/bin/python3
"""The local station under clients that hold its connections, measured from outside.

Starts build/bin/lumora-station on a free loopback port and, for each load, opens the
connections, then asks a normal request (a song link) over a fresh connection ten times while
they are held, and reads the station's resident memory (VmRSS) meanwhile and once they are gone:

  - idle: connections that send nothing;
  - slow: connections that send a request line and then one header byte a second, never the end;
  - huge: connections that send a header of a million lines as fast as the station reads it;
  - all: the three at once.

Connections come from several loopback addresses (127.0.0.2 and up), each holding fewer than the
station's bound per peer address, so the station keeps every one of them.

Usage: bench/station_load.py [--build DIR] [--idle N] [--slow N] [--huge N]
(default build/, 500 idle, 100 slow, 8 huge)
"""

import argparse
import os
import resource
import socket
import statistics
import subprocess
import threading
import time

PER_PEER = 32


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def connect(port, peer):
    sock = socket.socket()
    sock.bind((f"127.0.0.{peer}", 0))
    sock.connect(("127.0.0.1", port))
    return sock


def crowd(port, count, first_peer):
    return [connect(port, first_peer + i // PER_PEER) for i in range(count)]


def normal_request_ms(port):
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=120) as sock:
        sock.sendall(b"GET /data/music/songlink?songIds=101 HTTP/1.1\r\nHost: x\r\n"
                     b"Connection: close\r\n\r\n")
        answer = b""
        while chunk := sock.recv(65536):
            answer += chunk
    assert answer.startswith(b"HTTP/1.1 200"), answer[:80]
    return (time.monotonic() - start) * 1000


def huge_header(port, peer, results):
    try:
        sock = connect(port, peer)
        sock.sendall(b"GET /data/music/songinfo?songIds=101 HTTP/1.1\r\nHost: x\r\n")
        block = b"X-Line: filler\r\n" * 1000
        for _ in range(1000):
            sock.sendall(block)
    except OSError:
        pass
    try:
        sock.settimeout(5)
        results.append(sock.recv(100).split(b"\r\n")[0].decode())
    except OSError as error:
        results.append(str(error))
    sock.close()


def measure(port, pid, idle, slow, huge):
    before = resident_kb(pid)
    held = crowd(port, idle, 2)
    slowpokes = crowd(port, slow, 100)
    for sock in slowpokes:
        sock.sendall(b"GET /data/music/songinfo?songIds=101 HTTP/1.1\r\n")
    stop = threading.Event()

    def drip():
        while not stop.wait(1):
            for sock in slowpokes:
                sock.send(b"X")

    dripping = threading.Thread(target=drip)
    dripping.start()
    huge_results = []
    senders = [threading.Thread(target=huge_header, args=(port, 150 + i, huge_results))
               for i in range(huge)]
    for sender in senders:
        sender.start()
    time.sleep(0.3)
    times = []
    peak = before
    for _ in range(10):
        times.append(normal_request_ms(port))
        peak = max(peak, resident_kb(pid))
        time.sleep(0.1)
    for sender in senders:
        sender.join()
    peak = max(peak, resident_kb(pid))
    stop.set()
    dripping.join()
    for sock in held + slowpokes:
        sock.close()
    time.sleep(1)
    after = resident_kb(pid)
    return times, before, peak, after, sorted(set(huge_results))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--idle", type=int, default=500)
    parser.add_argument("--slow", type=int, default=100)
    parser.add_argument("--huge", type=int, default=8)
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))

    station = subprocess.Popen(
        [os.path.join(args.build, "bin", "lumora-station"), "--listen", "127.0.0.1:0"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        port = int(station.stdout.readline().strip().rsplit(":", 1)[1])
        loads = [("idle", args.idle, 0, 0), ("slow", 0, args.slow, 0), ("huge", 0, 0, args.huge),
                 ("all", args.idle, args.slow, args.huge)]
        print(f"{'load':6} {'median ms':>10} {'max ms':>8} {'RSS before':>11} {'peak':>8} "
              f"{'after':>8}  huge-header answers")
        for name, idle, slow, huge in loads:
            times, before, peak, after, answers = measure(port, station.pid, idle, slow, huge)
            print(f"{name:6} {statistics.median(times):10.1f} {max(times):8.1f} "
                  f"{before:8d} kB {peak:5d} kB {after:5d} kB  {'; '.join(answers)}")
    finally:
        station.terminate()
        station.wait()


if __name__ == "__main__":
    main()
