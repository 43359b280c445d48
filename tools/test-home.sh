# Sourced by tools/test-all.sh: the tests run with a home of their own, and
# a run fails when a test wrote where the programs would write into a real
# home (their Qt settings), not when anything else touches the real one.

# The files the programs keep in a home, below its config folder.
test_home_files=(LuTerm/LuTerm.conf QtProject.conf)

# Makes a temporary home and points HOME and the XDG folders at it.
# Prints the directory.
make_test_home() {
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/lu-run-home-XXXXXX") || return 1
  mkdir -p "$dir/.config" "$dir/.local/share" "$dir/.cache" "$dir/.local/state" || return 1
  printf '%s\n' "$dir"
}

# Runs a command with HOME and the XDG folders pointing at the home $1.
with_test_home() {
  local dir=$1
  shift
  HOME="$dir" XDG_CONFIG_HOME="$dir/.config" XDG_DATA_HOME="$dir/.local/share" \
    XDG_CACHE_HOME="$dir/.cache" XDG_STATE_HOME="$dir/.local/state" "$@"
}

# Fails (and names them) when any of the programs' files is in the home $1:
# a test wrote outside its own folder.
check_test_home() {
  local dir=$1 found=0 f
  for f in "${test_home_files[@]}"; do
    if [ -e "$dir/.config/$f" ]; then
      [ "$found" -eq 1 ] || echo "tests wrote into the home folder:" >&2
      echo "  $dir/.config/$f" >&2
      found=1
    fi
  done
  [ "$found" -eq 0 ]
}
