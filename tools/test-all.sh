#!/usr/bin/env bash
# Builds everything and runs every test: once as a normal build, once more
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

# An X server with a window manager for the placement tests that run under
# one (the *_x11 tests; skipped without it).
if [ -z "${LU_X_DISPLAY:-}" ] && command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  xfd=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xfd" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -s "$xfd" ] && break; sleep 0.1; done
  if [ -s "$xfd" ]; then
    export LU_X_DISPLAY=":$(head -n1 "$xfd")"
    DISPLAY="$LU_X_DISPLAY" openbox >/dev/null 2>&1 &
    wm_pid=$!
  fi
  rm -f "$xfd"
  trap 'kill ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true' EXIT
fi

# The tests keep out of the real home: nothing under ~/.config may change.
config_dir="${XDG_CONFIG_HOME:-$HOME/.config}"
marker=$(mktemp)
check_home() {
  if [ -d "$config_dir" ] && [ -n "$(find "$config_dir" -newer "$marker" -print -quit)" ]; then
    echo "tests wrote into $config_dir:" >&2
    find "$config_dir" -newer "$marker" >&2
    return 1
  fi
}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
check_home
cmake -S . -B build-asan -DLU_SANITIZE=ON -DLU_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
check_home
rm -f "$marker"
