#!/usr/bin/env bash
# The program's figures, in one run on a private X server against the local station:
#   - next-song click to playing (bench_nextsong), beside the time `mpv --no-video --ao=null URL`
#     takes to start the same kind of stream (when mpv is installed);
#   - start to window mapped;
#   - resident memory idle and while playing;
#   - CPU share over 30 s of playback, and over 60 s of playback with the lyrics strip shown.
# Usage: bench/program_figures.sh [BUILD_DIR]  (default build/; the station's port 18765 must be
# free, since the program is built to ask it).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
display=
for n in $(seq 120 160); do
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
"$build/bin/lumora-station" 2>/dev/null >/dev/null &
station=$!
program=
cleanup() { kill $program $station $xvfb 2>/dev/null || true; wait 2>/dev/null || true; }
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 1 100); do [ -e /tmp/.X11-unix/X${display#:} ] && break; sleep 0.05; done
for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/18765) 2>/dev/null && break; sleep 0.05; done

"$build/bench/bench_nextsong" 2>/dev/null | grep -v '^ALSA'
url=$(curl -s 'http://127.0.0.1:18765/data/music/songlink?songIds=101' |
      sed -n 's/.*"songLink":"\([^"]*\)".*/\1/p' | sed 's/\\//g')
if command -v mpv >/dev/null; then
    start=$(date +%s%N)
    # mpv prints "AO:" when its audio output opens on the first decoded samples.
    timeout 20 mpv --no-config --no-video --ao=null --msg-level=all=v "$url" 2>&1 |
        grep -m1 -q 'AO: \[null\]' || true
    echo "mpv --no-video --ao=null to playing: $(( ($(date +%s%N) - start) / 1000000 )) ms"
else
    echo "mpv is not installed: no reference figure"
fi

start=$(date +%s%N)
"$build/bin/lumora" 2>/dev/null &
program=$!
# Polled every 10 ms: xdotool's own --sync waits half a second between its tries.
window=
while [ -z "$window" ]; do
    window=$(xdotool search --onlyvisible --name '^LumoraV1.0$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] || sleep 0.01
done
echo "start to window mapped: $(( ($(date +%s%N) - start) / 1000000 )) ms"
sleep 2
rss() { awk '/VmRSS/ { printf "%.1f MiB", $2 / 1024 }' /proc/$program/status; }
echo "resident memory idle: $(rss)"
# The next-song button: at 379,157 in the player view, which lies at -16,-1.
xdotool mousemove --sync --window "$window" 378 171 click 1
sleep 3
echo "resident memory playing: $(rss)"
ticks() { awk '{ print $14 + $15 }' /proc/$program/stat; }
before=$(ticks)
sleep 30
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "CPU share over 30 s playing: %.1f %% of a core\n", 100 * t / hz / 30 }'
echo "resident memory after 30 s: $(rss)"
# The desktop lyrics button: at 226,120 in the player view.
xdotool mousemove --sync --window "$window" 220 128 click 1
before=$(ticks)
sleep 60
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "CPU share over 60 s playing with the strip shown: %.1f %% of a core\n", 100 * t / hz / 60 }'
echo "resident memory with the strip: $(rss)"
