# Sourced by tools/test-all.sh: the tests run with a home of their own, and
# a run fails when a test wrote where the programs would write into a real
# home (their Qt settings), not when anything else touches the real one.
# Their sound is their own too: a runtime folder of the home's (where sound
# clients look for the user's PulseAudio or PipeWire server), none of the
# variables that name a server, and an ALSA configuration whose default
# device is silent (the test programs make their own besides).

# The files the programs keep in a home, below its config folder.
test_home_files=(LuTerm/LuTerm.conf QtProject.conf)

# Makes a temporary home and points HOME and the XDG folders at it.
# Prints the directory.
make_test_home() {
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/lu-run-home-XXXXXX") || return 1
  mkdir -p "$dir/.config" "$dir/.local/share" "$dir/.cache" "$dir/.local/state" || return 1
  mkdir -m 700 "$dir/run" || return 1
  printf 'pcm.!default {\n  type null\n}\n' >"$dir/asound.conf" || return 1
  printf '%s\n' "$dir"
}

# The variables that lead a sound client to a server or a device.
test_home_sound_vars=(PULSE_SERVER PULSE_SINK PULSE_SOURCE PULSE_COOKIE PULSE_CLIENTCONFIG
  PULSE_RUNTIME_PATH PULSE_STATE_PATH PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR PIPEWIRE_CONFIG_DIR)

# Runs a command with HOME, the XDG folders and the sound set-up of the
# home $1.
with_test_home() (
  dir=$1
  shift
  unset "${test_home_sound_vars[@]}"
  HOME="$dir" XDG_CONFIG_HOME="$dir/.config" XDG_DATA_HOME="$dir/.local/share" \
    XDG_CACHE_HOME="$dir/.cache" XDG_STATE_HOME="$dir/.local/state" XDG_RUNTIME_DIR="$dir/run" \
    ALSA_CONFIG_PATH="$dir/asound.conf" "$@"
)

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
