#!/usr/bin/env bash
# The sound tests beside a running sound server: a PulseAudio server as a
# desktop has it, on the default socket of a user's runtime folder, named by
# PULSE_SERVER too and made the default device of the user's ~/.asoundrc.
# The test programs are started as that user would start them by hand; each
# must pass, and none may reach that server (no client connects to it).
# Exits with 77 (skipped) where no server can be started.
#
#   sound_server_check.sh PROGRAM[:GTEST_FILTER] ...
set -u
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
skip() { echo "skipped: $*"; exit 77; }

command -v pulseaudio >/dev/null || skip "pulseaudio is not installed (Debian: pulseaudio)"

user=$(mktemp -d "${TMPDIR:-/tmp}/lu-sound-user-XXXXXX") || exit 1
server=
trap '[ -z "$server" ] || { kill "$server" 2>/dev/null; wait "$server"; }; rm -rf "$user"' EXIT
trap 'exit 143' TERM INT HUP
mkdir -p "$user/.config" && mkdir -m 700 "$user/run" || exit 1
printf 'pcm.!default {\n  type pulse\n}\n' >"$user/.asoundrc"
socket="$user/run/pulse/native"
log="$user/server.log"

# The user's environment: the server's variables as a desktop session sets
# them, none of the test run's own. (env runs the program in its own place,
# so $! of a program started with it in the background is the program's.)
# The server ends with the check, and after 170 s (ctest's time-out) if the
# check was killed.
user_env=(env -u ALSA_CONFIG_PATH -u PULSE_RUNTIME_PATH -u PULSE_STATE_PATH -u PULSE_CLIENTCONFIG
  -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME HOME="$user" XDG_CONFIG_HOME="$user/.config"
  XDG_RUNTIME_DIR="$user/run" PULSE_SERVER="unix:$socket")

"${user_env[@]}" timeout 170 pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --disable-shm=yes --realtime=no --high-priority=no --log-level=info --log-target=stderr \
  -L module-native-protocol-unix -L module-null-sink >/dev/null 2>"$log" &
server=$!
for _ in $(seq 100); do
  [ -S "$socket" ] && break
  kill -0 "$server" 2>/dev/null || skip "pulseaudio ended at once: $(tail -n 3 "$log")"
  sleep 0.05
done
[ -S "$socket" ] || skip "pulseaudio did not open $socket within 5 s"

clients() { grep -c 'Created [0-9]* "Native client' "$log"; }
for arg in "$@"; do
  program=${arg%%:*}
  filter='*'
  [ "$arg" = "$program" ] || filter=${arg#*:}
  name="$(basename "$program") $filter"
  before=$(clients)
  out=$(cd "$user" && "${user_env[@]}" "$program" --gtest_filter="$filter" 2>&1)
  rc=$?
  [ "$rc" -eq 0 ] || fail "$name: exit code $rc beside the server:"$'\n'"$out"
  # A test of its own server is no help where that server did not start.
  if grep -q '^\[  SKIPPED \]' <<<"$out"; then
    fail "$name: skipped beside the server:"$'\n'"$(grep -A1 'SKIPPED\|Skipped' <<<"$out" | head -n 6)"
  fi
  [ "$(clients)" -eq "$before" ] || fail "$name: reached the user's server:"$'\n'"$(grep 'Created' "$log" | tail -n 4)"
  echo "$name: $(grep -c '^\[       OK \]' <<<"$out") passed beside the server"
done
kill -0 "$server" 2>/dev/null || fail "the user's server ended during the tests"
[ "$failures" -eq 0 ] && echo "every sound test passed beside the user's server"
exit $((failures > 0))
