#!/usr/bin/env bash
# Takes the README's pictures from the running programs: an X server of its
# own (Xvfb) with a window manager (openbox) so that the windows have their
# frames, a scratch station folder and home, LuICOM on the simulated bus.
#
#   bash tools/screenshots.sh [BUILD_DIR [OUT_DIR]]     (defaults: build, docs)
#
# Needs Xvfb, openbox, xdotool and ImageMagick (import, convert).
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build}")/bin"
out="$(realpath -m "${2:-docs}")"
mkdir -p "$out"
for tool in Xvfb openbox xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is missing" >&2; exit 1; }
done
for prog in LuICOM LuTerm LuCW civsim; do
  [ -x "$bin/$prog" ] || { echo "screenshots.sh: $bin/$prog is not built" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

xfd="$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$xfd" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$xfd" ] && break; sleep 0.1; done
[ -s "$xfd" ] || { echo "screenshots.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$xfd")"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# A home and a station of their own: nothing of the user's is read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/station"
chmod 700 "$XDG_RUNTIME_DIR"
station="$work/station"

# The window of that title, once it is shown.
window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "screenshots.sh: no window \"$1\"" >&2
  return 1
}

# The screen cut to the windows on it (frames included), with a small margin.
shot() {
  local name=$1 raw="$work/raw.png"
  sleep "${2:-1}"
  import -window root "$raw"
  convert "$raw" -bordercolor black -border 1 -fuzz 2% -trim +repage -bordercolor black -border 6 \
    -strip -define png:compression-level=9 "$out/$name.png"
  echo "$out/$name.png"
}

# Moves a dialog just below the display window, so that both show whole.
below_display() {
  local y h
  eval "$(xdotool getwindowgeometry --shell "$1")"
  y=$Y h=$HEIGHT
  xdotool windowmove "$2" 10 $((y + h + 30))
  sleep 0.5
}

quit_window() {
  xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4 2>/dev/null || true
  sleep 0.5
}

# LuICOM on the simulated bus, its COM2 mapped through COMPORTS.INI.
mkfifo "$work/civsim.in"
"$bin/civsim" --link "$station/radio" <"$work/civsim.in" >"$work/civsim.out" &
pids+=($!)
exec 4>"$work/civsim.in"
for _ in $(seq 50); do [ -L "$station/radio" ] && break; sleep 0.1; done
printf 'COM2=%s\r\n' "$station/radio" >"$station/COMPORTS.INI"
printf '[WINDOW]\r\nWinX=10\r\nWinY=10\r\nWinW=520\r\nWinH=330\r\n' >"$station/LuICOM.INI"

(cd "$station" && exec "$bin/LuICOM") >/dev/null 2>&1 &
luicom=$!
pids+=($luicom)
main=$(window "LuICOM")
shot luicom-main

xdotool windowactivate --sync "$main" key F2
remote=$(window "REMOTE")
display=$(window DISPLAY)
below_display "$display" "$remote"
echo "dial 70 145500000" >&4
sleep 1
xdotool windowactivate --sync "$remote" key F2  # Ask F/Mode
shot luicom-remote 1.5
xdotool windowactivate --sync "$remote" key alt+x  # E&XIT
sleep 1

echo "smeter 70 140" >&4
xdotool windowactivate --sync "$main" key F3
scan=$(window "SCAN")
display=$(window DISPLAY)
below_display "$display" "$scan"
xdotool windowactivate --sync "$scan" key alt+c  # S&CAN: the step table
sleep 1
xdotool windowactivate --sync "$scan" key F4  # Start
# Signals of changing strength while the scan runs.
for level in 20 60 140 90 30 200 120 40 10 80 170 60 20 110 50 150 70 30 190 100; do
  echo "smeter 70 $level" >&4
  sleep 0.4
done
shot luicom-scan 0.5
xdotool windowactivate --sync "$scan" key F5  # Stop
xdotool windowactivate --sync "$scan" key alt+x 2>/dev/null || true
sleep 1
quit_window "$main"

# LuTerm and LuCW, each on its own: program, window title, settings file
# with its window rectangle, picture.
single() {
  local prog=$1 title=$2 ini=$3 lines=$4 name=$5 id
  printf '%b' "$lines" >"$station/$ini"
  (cd "$station" && exec "$bin/$prog") >/dev/null 2>&1 &
  pids+=($!)
  id=$(window "$title")
  shot "$name"
  quit_window "$id"
}
single LuTerm LuTerm LUTERM.INI '[WINDOW]\r\nWIN_X=10\r\nWIN_Y=10\r\nWIN_W=640\r\nWIN_H=420\r\n' luterm-main
single LuCW LuCW CW.INI '[WINDOW POSITION]\r\nWIN_X=10\r\nWIN_Y=10\r\nWIN_W=600\r\nWIN_H=360\r\n' lucw-main
echo quit >&4
