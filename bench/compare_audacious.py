#!/usr/bin/python3
"""Lumora beside Audacious, measured in one run from outside the programs.

Both play the same song: one 60 s 128 kbit/s MP3 with lyrics, served by the local station from a
library of its own, through a small proxy in this script on the program's built-in service address
(127.0.0.1:18765) that paces each MP3 transfer like a radio server (a 64 KiB burst, then the
song's bit rate) and can drop a stream once. Everything runs on a private X server with a private
PulseAudio whose default sink is a null sink; the sink's monitor is recorded, and a sound is when
its samples are there. The song opens with 2 s of a 1500 Hz tone and goes on with a 300 Hz tone,
so the start of a song is told apart from the song before it by its pitch.

Each program is measured as users start it every day: the second start and later, with the
configuration an earlier start wrote (a start before the measured runs writes it and is not
counted), each in its own process (the one that owns its window, not a wrapper that started it),
with a session bus.

Figures, as medians over the runs, with the least and the most of them in brackets:
  - start to window mapped, and the CPU time the process used until then (all its threads): on a
    loaded machine the first follows the load, the second much less;
  - memory idle (2 s after the window) and playing (3 s after the first sound), each as RSS
    (resident), PSS (resident, shared pages divided among the processes that share them) and USS
    (private to the process): shared libraries count fully in RSS, in part in PSS, not in USS.
    PSS and USS of libraries and fonts follow what else runs on the machine (a page another
    process maps is shared, else private; Lumora's Qt 6 and Audacious's GTK 2 are shared with
    different programs), so the anonymous memory (heap, stacks, buffers), which is each
    program's own whatever runs beside it, is given too;
  - CPU share over 30 s of playback (Lumora with the desktop lyrics strip shown): the program's
    own, and the desktop's (the program's plus the X server's and the sound server's over the
    same time, since drawing and sound cost there too);
  - click on the next-song button (Lumora) or the play and next commands (audtool, Audacious) to
    the first sample of the new song on the sink: the first song after start, and later songs;
  - the silence on the sink after the stream is closed mid-song and the service refuses
    connections for 1 s, and whether the same song goes on.

Usage: bench/compare_audacious.py [--build DIR] [--runs N]   (default build/ and 3 runs)
It runs in a network namespace of its own (unshare, as root or with user namespaces).
Needs: Xvfb, xdotool, pulseaudio, pulseaudio-utils (parec, pactl), sox with MP3 support
(libsox-fmt-mp3), audacious (with audtool), dbus, iproute2.
"""

import argparse
import bisect
import re
import os
import shutil
import signal
import socket
import select
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import warnings
from array import array

with warnings.catch_warnings():
    # Deprecated since 3.11 but in Debian 12's Python: it gives the monitor C speed.
    warnings.simplefilter("ignore", DeprecationWarning)
    import audioop

SERVICE_PORT = 18765  # the program's built-in service host is 127.0.0.1:18765
RATE = 44100
BLOCK = 441  # 10 ms of the monitor
LOUD = 300  # a sample beyond this (of 32767) is sound
MARK_CROSSINGS = 14  # zero crossings in a block: 1500 Hz gives 30, 300 Hz gives 6
SONG_BYTES_PER_S = 16000  # 128 kbit/s
BURST = 64 * 1024
CUT_AT_BYTES = BURST + 16 * SONG_BYTES_PER_S  # about 16 s after the song's request
REFUSE_S = 1.0
SILENCE_WINDOW_S = 25.0
CPU_S = 30


def log(*parts):
    print(*parts, file=sys.stderr, flush=True)


class SinkMonitor:
    """Records the null sink's monitor: per 10 ms block its peak, zero crossings and where in the
    block the first sound sample lies; block times on the monotonic clock."""

    def __init__(self, env):
        self.peaks = array("i")
        self.crossings = array("i")
        self.onsets = array("i")
        self.reads = []  # (samples read so far, estimate of when sample 0 played) per read
        self.process = subprocess.Popen(
            ["parec", "-d", "bench.monitor", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--latency-msec=10"], stdout=subprocess.PIPE, env=env)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        fd = self.process.stdout.fileno()
        pending = b""
        samples = 0
        quiet_before = True
        while True:
            data = os.read(fd, 8192)
            if not data:
                return
            now = time.monotonic()
            samples += len(data) // 2
            # A sample is read no earlier than it was played: now - samples / RATE is never less
            # than when sample 0 played, and the least of these over a few reads is the estimate.
            # Kept per read, so that samples the server may drop under load shift only what
            # follows them.
            self.reads.append((samples, now - samples / RATE))
            pending += data
            while len(pending) >= 2 * BLOCK:
                block, pending = pending[:2 * BLOCK], pending[2 * BLOCK:]
                peak = audioop.max(block, 2)
                onset = 0
                if peak >= LOUD and quiet_before:
                    onset = next(i for i, v in enumerate(array("h", block)) if abs(v) >= LOUD)
                quiet_before = peak < LOUD
                self.onsets.append(onset)
                self.crossings.append(audioop.cross(block, 2))
                self.peaks.append(peak)

    def _offset(self, sample):
        """When sample 0 played, as seen from the reads of the 2 s from `sample` on."""
        while not self.reads or self.reads[-1][0] < sample + 2 * RATE:
            time.sleep(0.05)
        first = bisect.bisect_left(self.reads, (sample, float("-inf")))
        return min(offset for count, offset in self.reads[first:]
                   if count <= sample + 2 * RATE)

    def _index(self, t):
        """The first block that starts at or after monotonic time t."""
        while not self.reads:
            time.sleep(0.01)
        guess = max(0, int((t - self.reads[0][1]) * RATE / BLOCK))
        offset = self._offset(guess * BLOCK) if guess * BLOCK < self.reads[-1][0] else \
            self.reads[-1][1]
        return max(0, int((t - offset) * RATE / BLOCK + 0.999))

    def _time(self, index, sample=0):
        return self._offset(index * BLOCK) + (index * BLOCK + sample) / RATE

    def _marker(self, i):
        return self.peaks[i] >= LOUD and self.crossings[i] >= MARK_CROSSINGS

    def song_start_after(self, t, timeout=15.0):
        """Monotonic time of the first sample of a song that starts after t, or None."""
        first = self._index(t)
        deadline = time.monotonic() + timeout
        i = first
        while time.monotonic() < deadline:
            while i < len(self.peaks):
                if self._marker(i):
                    # The block before may hold the song's first samples (fewer crossings).
                    if i > first and self.peaks[i - 1] >= LOUD and self.crossings[i - 1] > 8:
                        i -= 1
                    return self._time(i, self.onsets[i])
                i += 1
            time.sleep(0.01)
        return None

    def silence_after(self, t, window=SILENCE_WINDOW_S):
        """(seconds of silence in runs of 30 ms or more, how it went on) over `window` seconds
        from t; the next song's start ends the window early. How: "same song" when the song's
        tone was back after the last silence, "next song" when a new song started, "no resume"
        when the window ended in silence."""
        end = self._index(t + window)
        while len(self.peaks) < end:
            time.sleep(0.1)
        silent, run, how = 0, 0, "same song"
        for i in range(self._index(t), end):
            if self._marker(i):
                how = "next song"
                break
            if self.peaks[i] < LOUD:
                run += 1
                continue
            if run >= 3:
                silent += run
            run = 0
        else:
            if run >= 3:
                silent += run
                how = "no resume"
        return silent * BLOCK / RATE, how

    def stop(self):
        self.process.terminate()


class PacingProxy:
    """Relays 127.0.0.1:SERVICE_PORT to the station. A response to "GET /mp3/..." is paced: a
    burst, then the song's bit rate. Once armed, the first stream requested after arming that
    reaches CUT_AT_BYTES is closed (both ends, cleanly) and the proxy refuses connections for
    REFUSE_S."""

    def __init__(self, upstream):
        self.upstream = upstream
        self.armed_at = None
        self.cut_time = None
        self.refuse_until = 0.0
        self.stopping = False
        self.listener = self._listen()
        threading.Thread(target=self._serve, daemon=True).start()

    @staticmethod
    def _listen():
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", SERVICE_PORT))
        listener.listen(64)
        return listener

    def arm(self):
        """The next stream requested from now on is dropped."""
        self.cut_time = None
        self.armed_at = time.monotonic()

    def _serve(self):
        while not self.stopping:
            if time.monotonic() < self.refuse_until:
                if self.listener is not None:
                    self.listener.close()
                    self.listener = None
                time.sleep(0.005)
                continue
            if self.listener is None:
                self.listener = self._listen()
            ready, _, _ = select.select([self.listener], [], [], 0.01)
            if ready:
                client, _ = self.listener.accept()
                threading.Thread(target=self._relay, args=(client,), daemon=True).start()

    def _relay(self, client):
        try:
            upstream = socket.create_connection(self.upstream)
        except OSError:
            client.close()
            return
        # Relayed as it comes: with Nagle's algorithm a small answer's body, read apart from its
        # headers, would wait here for the program's delayed acknowledgement (40 ms).
        for s in (client, upstream):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        state = {"stream": False, "sent": 0, "start": 0.0}
        threading.Thread(target=self._requests, args=(client, upstream, state), daemon=True).start()
        try:
            while True:
                data = upstream.recv(4096)
                if not data:
                    break
                if state["stream"]:
                    allowed = BURST + SONG_BYTES_PER_S * (time.monotonic() - state["start"])
                    if state["sent"] + len(data) > allowed:
                        time.sleep((state["sent"] + len(data) - allowed) / SONG_BYTES_PER_S)
                    if (self.armed_at is not None and state["start"] >= self.armed_at
                            and state["sent"] + len(data) >= CUT_AT_BYTES):
                        self.armed_at = None
                        self.refuse_until = time.monotonic() + REFUSE_S
                        self.cut_time = time.monotonic()
                        break
                client.sendall(data)
                state["sent"] += len(data)
        except OSError:
            pass
        for s in (client, upstream):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()

    @staticmethod
    def _requests(client, upstream, state):
        try:
            while True:
                data = client.recv(65536)
                if not data:
                    break
                if data[:4] in (b"GET ", b"HEAD", b"POST"):
                    state["stream"] = data.split(b"\r\n", 1)[0].split(b" ")[1].startswith(b"/mp3/")
                    state["sent"] = 0
                    state["start"] = time.monotonic()
                upstream.sendall(data)
        except OSError:
            pass
        try:
            upstream.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def stop(self):
        self.stopping = True


def make_library(folder):
    """The song (2 s at 1500 Hz, then 58 s at 300 Hz, 128 kbit/s), its lyrics and a manifest
    that puts it in every channel."""
    os.makedirs(folder)
    marker, tone = os.path.join(folder, "a.wav"), os.path.join(folder, "b.wav")
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", marker, "synth", "2", "sine",
                    "1500", "vol", "0.7"], check=True)
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", tone, "synth", "58", "sine", "300",
                    "vol", "0.7"], check=True)
    subprocess.run(["sox", marker, tone, "-C", "128", os.path.join(folder, "song.mp3")],
                   check=True)
    with open(os.path.join(folder, "song.lrc"), "w", encoding="utf-8") as lrc:
        lrc.write("[ti:测试音]\n")
        for second in range(0, 60, 4):
            lrc.write(f"[{second // 60:02d}:{second % 60:02d}.00]第 {second // 4 + 1} 句 line\n")
    with open(os.path.join(folder, "library.tsv"), "w", encoding="utf-8") as manifest:
        manifest.write("1\t测试音\tBench\tFigures\t*\tsong.mp3\tsong.lrc\t\t60\t128\n")


def memory_mib(pid):
    """{"rss", "pss", "uss", "anon"} of the process in MiB, from its summed memory map. PSS and
    USS of mapped files depend on what else runs: a library page that another process maps too
    is shared, otherwise private. Anonymous memory (heap, stacks, buffers) is the process's own
    whatever runs beside it."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                fields[parts[0][:-1]] = int(parts[1])
    return {"rss": fields["Rss"] / 1024, "pss": fields["Pss"] / 1024,
            "uss": (fields["Private_Clean"] + fields["Private_Dirty"]) / 1024,
            "anon": fields["Anonymous"] / 1024}


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def cpu_seconds(pid):
    """The CPU time the process (all its threads, ended ones too) has used so far."""
    return cpu_ticks(pid) / os.sysconf("SC_CLK_TCK")


def cpu_shares(pids, seconds=30):
    """Per process, the share of a core it used over the same `seconds`, in percent."""
    before, start = [cpu_ticks(pid) for pid in pids], time.monotonic()
    time.sleep(seconds)
    after, elapsed = [cpu_ticks(pid) for pid in pids], time.monotonic() - start
    return [100 * (a - b) / os.sysconf("SC_CLK_TCK") / elapsed for a, b in zip(after, before)]


def playing_cpu(figures, pid, desktop_pids):
    """The program's CPU and the desktop's (program, X server, sound server) while playing."""
    shares = cpu_shares([pid] + desktop_pids, CPU_S)
    figures["cpu"] = shares[0]
    figures["desktop cpu"] = sum(shares)


def window_pid(env, window):
    """The process that owns the window (_NET_WM_PID): the program itself, whatever started it."""
    found = subprocess.run(["xdotool", "getwindowpid", window], env=env, capture_output=True,
                           text=True).stdout.strip()
    return int(found) if found.isdigit() else None


# Where resident memory lies, by what is mapped: (title, pattern on the mapping's file name or
# kind). The first pattern that matches takes the mapping.
MAPPING_GROUPS = [
    ("Qt (Lumora: Qt 6 Core, Gui, Widgets, D-Bus, Svg, xcb; Audacious: Qt 5 Core)",
     r"^libQt[56]|^libqxcb|inputcontextplugin"),
    ("GTK 2 and GLib (gtk, gdk, glib, gio, gobject, cairo, pango, pixman, atk, pixbuf, rsvg)",
     r"^lib(gtk|gdk|glib|gio|gobject|gmodule|cairo|pango|pixman|atk|rsvg|xml2|fribidi|thai|"
     r"datrie)"),
    ("libcurl and the libraries it links (OpenSSL, GnuTLS, Kerberos, LDAP, SSH, RTMP, IDN)",
     r"^lib(curl|ssl|crypto|gnutls|p11-kit|krb5|k5crypto|gssapi|com_err|keyutils|ldap|lber|"
     r"sasl2|ssh2|rtmp|nettle|hogweed|gmp|tasn1|unistring|idn2|psl|nghttp2|brotli|resolv)"),
    ("font files (mapped by FreeType)", r"\.(ttc|ttf|otf)$"),
    ("ICU", r"^libicu"),
    ("sound (PulseAudio, ALSA, libsndfile and its codecs, decoders)",
     r"^lib(pulse|asound|sndfile|FLAC|vorbis|opus|ogg|mp3lame|mpg123|asyncns)"),
    ("heap, anonymous memory, stacks", r"^\[(heap|anon|stack)\]$|^$"),
    ("the program and its plugins", r"^(lumora|audacious)$|^libaud|^[a-z0-9-]+\.so$"),
]


def resident_by_group(pid):
    """{group title: resident MiB} from the process's memory map; "other" for the rest."""
    groups = dict.fromkeys([title for title, _ in MAPPING_GROUPS] + ["other"], 0.0)
    name = ""
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            parts = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = os.path.basename(parts[5]) if len(parts) > 5 else ""
            elif parts[0] == "Rss:":
                title = next((title for title, pattern in MAPPING_GROUPS
                              if re.search(pattern, name)), "other")
                groups[title] += int(parts[1]) / 1024
    return groups


def add_memory(figures, when, pid):
    for kind, value in memory_mib(pid).items():
        figures[f"{kind} {when}"] = value
    if when == "idle":
        figures["groups idle"] = resident_by_group(pid)


def wait_window(env, search, started, timeout=30):
    """Polls every 10 ms (xdotool's own --sync waits half a second between its tries)."""
    deadline = started + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible"] + search, env=env,
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0], time.monotonic() - started
        time.sleep(0.01)
    raise RuntimeError(f"no window {search}")


def stop_process(process, timeout=15):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Bench:
    def __init__(self, build, work):
        self.build = build
        self.work = work
        runtime = os.path.join(work, "run")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=os.path.join(work, "home"),
                        PULSE_SERVER=f"unix:{runtime}/pulse/native")
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "PULSE_SINK",
                    "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(key, None)
        os.mkdir(self.env["HOME"])
        self.processes = []

    def start(self, args, **kwargs):
        kwargs.setdefault("env", self.env)
        process = subprocess.Popen(args, **kwargs)
        self.processes.append(process)
        return process

    def setup(self):
        # A display number far from those that tests and desktops take; the server's lock file
        # claims it.
        for number in range(300, 400):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            # -noreset: a server that resets when its last client leaves refuses the next
            # program for a moment.
            xvfb = self.xvfb = self.start(["Xvfb", f":{number}", "-screen", "0", "1280x800x24", "-nolisten",
                               "tcp", "-noreset"], stderr=subprocess.DEVNULL)
            self.env["DISPLAY"] = f":{number}"
            while xvfb.poll() is None and subprocess.run(
                    ["xdotool", "getmouselocation"], env=self.env,
                    capture_output=True).returncode != 0:
                time.sleep(0.02)
            if xvfb.poll() is None:
                break
        else:
            raise RuntimeError("no free X display")
        bus = os.path.join(self.env["XDG_RUNTIME_DIR"], "bus")
        self.start(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={bus}"],
                   stderr=subprocess.DEVNULL)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={bus}"
        self.pulse = self.start(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                    "--use-pid-file=no", "--log-target=stderr", "--log-level=error",
                    "-L", "module-native-protocol-unix",
                    "-L", f"module-null-sink sink_name=bench rate={RATE}"],
                   stderr=subprocess.DEVNULL)
        for _ in range(500):
            if subprocess.run(["pactl", "info"], env=self.env,
                              capture_output=True).returncode == 0:
                break
            time.sleep(0.02)
        subprocess.run(["pactl", "set-default-sink", "bench"], env=self.env, check=True)

        library = os.path.join(self.work, "library")
        make_library(library)
        station = self.start([os.path.join(self.build, "bin", "lumora-station"), "--listen",
                              "127.0.0.1:0", "--library", library], stdout=subprocess.PIPE,
                             stderr=open(os.path.join(self.work, "station.log"), "w"))
        host, port = station.stdout.readline().decode().strip().rsplit(":", 1)
        self.proxy = PacingProxy((host, int(port)))
        self.song_url = f"http://127.0.0.1:{SERVICE_PORT}/mp3/1.mp3"
        self.monitor = SinkMonitor(self.env)
        # Where each program keeps its configuration from one start to the next: Lumora beside
        # itself, Audacious in its home.
        self.lumora_folder = tempfile.mkdtemp(dir=self.work)
        shutil.copy(os.path.join(self.build, "bin", "lumora"), self.lumora_folder)
        self.audacious_home = tempfile.mkdtemp(dir=self.work)
        self.first_start_lumora()
        self.first_start_audacious()

    def desktop_pids(self):
        return [self.xvfb.pid, self.pulse.pid]

    def first_start_lumora(self):
        """A start whose only purpose is the configuration it leaves (gcsz.ini, scgq.ini)."""
        process = self.start([os.path.join(self.lumora_folder, "lumora")],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_window(self.env, ["--name", "^LumoraV1.0$"], time.monotonic())
        time.sleep(2)
        stop_process(process)

    def first_start_audacious(self):
        """Audacious's first start writes its configuration (and the interface it chose)."""
        env = dict(self.env, HOME=self.audacious_home)
        process = self.start(["audacious"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=env)
        wait_window(env, ["--class", "^audacious$"], time.monotonic())
        time.sleep(2)
        subprocess.run(["audtool", "shutdown"], env=env, capture_output=True)
        stop_process(process)

    def teardown(self):
        if hasattr(self, "monitor"):
            self.monitor.stop()
        if hasattr(self, "proxy"):
            self.proxy.stop()
        for process in reversed(self.processes):
            stop_process(process, 5)

    def sound_after(self, action):
        """Seconds from the start of action() to the first sample of the song it starts."""
        started = time.monotonic()
        action()
        sounded = self.monitor.song_start_after(started)
        return None if sounded is None else sounded - started

    def drop(self, next_song):
        """Starts a song, drops its stream once, and measures the silence that follows."""
        self.proxy.arm()
        if self.sound_after(next_song) is None:
            return None
        deadline = time.monotonic() + 60
        while self.proxy.cut_time is None and time.monotonic() < deadline:
            time.sleep(0.05)
        if self.proxy.cut_time is None:
            return None
        return self.monitor.silence_after(self.proxy.cut_time)

    def run_lumora(self):
        folder = self.lumora_folder  # the program keeps its files beside itself
        program = os.path.join(folder, "lumora")
        figures = {}
        started = time.monotonic()
        process = self.start([program], stdout=subprocess.DEVNULL,
                             stderr=open(os.path.join(folder, "stderr.log"), "w"))
        try:
            window, figures["window"] = wait_window(self.env, ["--name", "^LumoraV1.0$"],
                                                    started)
        except RuntimeError:
            stop_process(process)
            with open(os.path.join(folder, "stderr.log")) as stderr:
                raise RuntimeError("no window; the program wrote: " + stderr.read()[-2000:])
        pid = window_pid(self.env, window) or process.pid
        figures["start cpu"] = cpu_seconds(pid)
        time.sleep(2)
        add_memory(figures, "idle", pid)

        def click(x, y):
            # The pointer is moved first, so that only the click itself is timed.
            subprocess.run(["xdotool", "mousemove", "--sync", "--window", window, str(x),
                            str(y)], env=self.env, check=True)
            return lambda: subprocess.run(["xdotool", "click", "1"], env=self.env, check=True)

        def next_song():
            # 下一曲 at 379,157 in the player view, which lies at -16,-1 in the window.
            return click(378, 171)

        figures["first song"] = self.sound_after(next_song())
        time.sleep(3)
        add_memory(figures, "playing", pid)
        click(220, 128)()  # 歌词显示, at 226,120 in the player view: the strip shows
        playing_cpu(figures, pid, self.desktop_pids())
        figures["later songs"] = []
        for _ in range(3):
            figures["later songs"].append(self.sound_after(next_song()))
            time.sleep(2)
        figures["drop"] = self.drop(next_song())
        stop_process(process)
        return figures

    def run_audacious(self):
        env = dict(self.env, HOME=self.audacious_home)  # the configuration of its first start
        figures = {}

        def audtool(*args):
            return lambda: subprocess.run(["audtool"] + list(args), env=env, check=True,
                                          capture_output=True)

        started = time.monotonic()
        process = self.start(["audacious"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, env=env)
        window, figures["window"] = wait_window(env, ["--class", "^audacious$"], started)
        pid = window_pid(env, window) or process.pid
        figures["start cpu"] = cpu_seconds(pid)
        time.sleep(2)
        add_memory(figures, "idle", pid)
        audtool("playlist-clear")()  # what the last run left
        for _ in range(6):
            audtool("playlist-addurl", self.song_url)()
        time.sleep(1)  # it reads each entry's details
        figures["first song"] = self.sound_after(audtool("playback-play"))
        time.sleep(3)
        add_memory(figures, "playing", pid)
        playing_cpu(figures, pid, self.desktop_pids())
        figures["later songs"] = []
        for _ in range(3):
            figures["later songs"].append(self.sound_after(audtool("playlist-advance")))
            time.sleep(2)
        figures["drop"] = self.drop(audtool("playlist-advance"))
        audtool("playback-stop")()
        audtool("shutdown")()
        stop_process(process)
        return figures


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def table(runs):
    """The figures of both programs as medians (with the least and the most of the runs), with
    the ratio of the medians Lumora/Audacious."""
    rows = [
        ("start to window mapped", "window", 1000, "ms"),
        ("CPU time from start to window mapped", "start cpu", 1000, "ms"),
        ("RSS idle", "rss idle", 1, "MiB"),
        ("PSS idle", "pss idle", 1, "MiB"),
        ("USS idle", "uss idle", 1, "MiB"),
        ("anonymous idle (heap, stacks)", "anon idle", 1, "MiB"),
        ("RSS playing", "rss playing", 1, "MiB"),
        ("PSS playing", "pss playing", 1, "MiB"),
        ("USS playing", "uss playing", 1, "MiB"),
        ("anonymous playing", "anon playing", 1, "MiB"),
        ("CPU over 30 s playing (Lumora: strip shown)", "cpu", 1, "% of a core"),
        ("desktop CPU over the same 30 s (program + X server + sound server)", "desktop cpu", 1,
         "% of a core"),
        ("click to first sound, first song after start", "first song", 1000, "ms"),
        ("click to first sound, later songs", "later songs", 1000, "ms"),
        ("silence after a 1 s drop", "drop", 1, "s"),
    ]
    lines = ["| figure | Lumora | Audacious | Lumora/Audacious |", "|---|---|---|---|"]
    for title, key, scale, unit in rows:
        cells = []
        values = []
        for program in ("lumora", "audacious"):
            shown_unit = unit
            if key == "later songs":
                value = median([v for run in runs[program] for v in run[key]])
                note = ""
            elif key == "drop":
                drops = [run[key] for run in runs[program] if run[key] is not None]
                value = median([d[0] for d in drops])
                hows = sorted({d[1] for d in drops})
                if "no resume" in hows:
                    shown_unit = "s or more"
                note = " (" + ", ".join(
                    f"{sum(d[1] == h for d in drops)}/{len(runs[program])} {h}"
                    for h in hows) + ")" if drops else ""
            else:
                known = [run[key] for run in runs[program] if run.get(key) is not None]
                value = median(known)
                # The spread over the runs: on a loaded machine times and CPU shares vary.
                note = (f" ({min(known) * scale:.1f}–{max(known) * scale:.1f})"
                        if len(known) > 1 else "")
            values.append(value)
            cells.append("—" if value is None else f"{value * scale:.1f} {shown_unit}{note}")
        ratio = ("—" if None in values or values[1] == 0 else f"{values[0] / values[1]:.2f}")
        lines.append(f"| {title} | {cells[0]} | {cells[1]} | {ratio} |")
    return "\n".join(lines)


def mapping_table(runs):
    """Resident memory idle by what is mapped, medians over the runs, and the difference."""
    lines = ["| resident idle, by mapping (MiB) | Lumora | Audacious | difference |",
             "|---|---|---|---|"]
    for title in [title for title, _ in MAPPING_GROUPS] + ["other"]:
        values = [median([run["groups idle"][title] for run in runs[program]
                          if "groups idle" in run]) for program in ("lumora", "audacious")]
        cells = ["—" if v is None else f"{v:.1f}" for v in values]
        difference = "—" if None in values else f"{values[0] - values[1]:+.1f}"
        lines.append(f"| {title} | {cells[0]} | {cells[1]} | {difference} |")
    return "\n".join(lines)


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(top, "build"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", choices=("lumora", "audacious"), help="measure one program")
    args = parser.parse_args()
    if os.environ.get("LUMORA_COMPARE_NETNS") != "1":
        # A network namespace of its own, with its own loopback: the program's service address
        # is free there whatever else runs on the machine, and nothing else reaches the proxy.
        os.environ["LUMORA_COMPARE_NETNS"] = "1"
        os.execvp("unshare", ["unshare", "--map-root-user", "--net", "--", "sh", "-c",
                              'ip link set lo up && exec "$0" "$@"', sys.executable,
                              os.path.abspath(__file__)] + sys.argv[1:])
    work = tempfile.mkdtemp(prefix="lumora-compare-")
    bench = Bench(os.path.abspath(args.build), work)
    runs = {"lumora": [], "audacious": []}
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        bench.setup()
        for n in range(args.runs):
            for program in [args.only] if args.only else ("lumora", "audacious"):
                try:
                    figures = getattr(bench, "run_" + program)()
                except RuntimeError as error:  # a run that went wrong leaves the others
                    log(f"run {n + 1} {program} failed: {error}")
                    continue
                log(f"run {n + 1} {program}: {figures}")
                runs[program].append(figures)
    finally:
        bench.teardown()
        shutil.rmtree(work, ignore_errors=True)
    print(table(runs))
    print()
    print(mapping_table(runs))


if __name__ == "__main__":
    main()
