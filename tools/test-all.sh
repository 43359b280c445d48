#!/usr/bin/env bash
# Checks the sources' layout and layers, builds everything with warnings as
# errors and runs every test: once as a normal build, once more with
# AddressSanitizer and UndefinedBehaviorSanitizer. LU_JOBS sets how many
# compilers and tests run at once (default: one for each processor), for a
# machine that is shared.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${LU_JOBS:-$(nproc)}
case $jobs in
  '' | *[!0-9]* | 0*)
    echo "test-all.sh: LU_JOBS must be a number of jobs, 1 or more (not '$jobs')" >&2
    exit 2
    ;;
esac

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

# The sources keep the layout of .clang-format (checked first: it takes
# seconds, the builds take minutes).
if ! command -v clang-format >/dev/null; then
  echo "test-all.sh: clang-format is missing, the layout check is skipped" >&2
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
fi

# The layers, the include circles and the front doors of the sources, with
# the measures (the largest files, the longest functions). The core test
# programs' libraries are checked by ctest, once they are built.
python3 tools/layer_check.py

# The tests run with a home of their own (the build keeps the real one, for
# its compiler cache); a run fails only when a test wrote the programs' own
# files there, whatever else changes in the real home meanwhile.
. tools/test-home.sh
run_home=$(make_test_home)
trap 'kill ${wm_pid:-} ${xvfb_pid:-} 2>/dev/null || true; rm -rf "$run_home"' EXIT
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLU_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
with_test_home "$run_home" ctest --test-dir build --output-on-failure -j"$jobs"
check_test_home "$run_home"
cmake -S . -B build-asan -DLU_SANITIZE=ON -DLU_BENCH=OFF -DLU_WERROR=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  with_test_home "$run_home" ctest --test-dir build-asan --output-on-failure -j"$jobs"
check_test_home "$run_home"
