#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test the toolkit.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config qt6-base-dev libgl-dev libxkbcommon-dev libasound2-dev alsa-utils \
  pulseaudio pulseaudio-utils libasound2-plugins stress-ng \
  libgtest-dev libgmock-dev googletest libbenchmark-dev fonts-dejavu-core clang-format python3 >/dev/null
