#!/usr/bin/env bash
# The home check of tools/test-all.sh: a run passes while something else
# writes into the real config folder, and fails when a test wrote one of the
# programs' files into the home the tests were given.
set -u
. "$1"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A stand-in for the real home, written to all the time by "a desktop
# program" while the tests run.
real_home=$(mktemp -d)
trap 'kill "${writer:-}" 2>/dev/null; rm -rf "$real_home"' EXIT
mkdir -p "$real_home/.config/LuTerm"
( while :; do
    date >"$real_home/.config/QtProject.conf"
    date >"$real_home/.config/LuTerm/LuTerm.conf"
    date >"$real_home/.config/other.conf"
    sleep 0.01
  done ) &
writer=$!

# case | what the test run does (in its home) | must the check pass
cases=(
  'nothing|true|pass'
  'a program reads its settings|test -z "$(cat "$XDG_CONFIG_HOME/QtProject.conf" 2>/dev/null)"|pass'
  'caches and other folders|mkdir -p "$XDG_CACHE_HOME/fontconfig" "$XDG_CONFIG_HOME/pulse" && touch "$XDG_CACHE_HOME/fontconfig/x" "$XDG_CONFIG_HOME/pulse/cookie"|pass'
  'file dialog state by XDG_CONFIG_HOME|touch "$XDG_CONFIG_HOME/QtProject.conf"|fail'
  'recent-file list by HOME|mkdir -p "$HOME/.config/LuTerm" && touch "$HOME/.config/LuTerm/LuTerm.conf"|fail'
)
for c in "${cases[@]}"; do
  IFS='|' read -r name cmd want <<<"$c"
  home=$(make_test_home) || { fail "$name: no home made"; continue; }
  case "$home" in "$real_home"*) fail "$name: home inside the real one" ;; esac
  HOME="$real_home" XDG_CONFIG_HOME="$real_home/.config" with_test_home "$home" bash -c "$cmd" \
    || fail "$name: the command failed"
  # What the test saw as its home must be the one made for it, and its
  # sound set-up too, not the user's server (runtime folder, PULSE_SERVER).
  seen=$(HOME="$real_home" XDG_RUNTIME_DIR="$real_home/run" PULSE_SERVER="unix:$real_home/run/pulse/native" \
    with_test_home "$home" bash -c \
    'echo "$HOME $XDG_CONFIG_HOME $XDG_CACHE_HOME $XDG_RUNTIME_DIR ${PULSE_SERVER-none} $ALSA_CONFIG_PATH"')
  [ "$seen" = "$home $home/.config $home/.cache $home/run none $home/asound.conf" ] \
    || fail "$name: home seen as $seen"
  if check_test_home "$home" 2>"$home.err"; then got=pass; else got=fail; fi
  [ "$got" = "$want" ] || fail "$name: check gave $got, wanted $want"
  if [ "$want" = fail ] && ! grep -q "$home/.config/" "$home.err"; then
    fail "$name: the message names no file: $(cat "$home.err")"
  fi
  rm -rf "$home" "$home.err"
done
[ "$failures" -eq 0 ] && echo "all home-check cases passed"
exit $((failures > 0))
