#!/usr/bin/env bash
# Builds the program orvafield in Release and starts it. On the first run it prepares a demo
# device root ($ORVA_ROOT, default $HOME/.local/share/orvafield/root): a small project with point,
# line and area features, its feature-code file and a GPS emulation log of a walk through the
# demo area, with the receiver set to play it.
#
#   ./run.sh [project.udf]               start the program (on screen when a display exists)
#   ./run.sh --screenshot FILE.png [s]   run headless for s seconds (default 5) and save the screen
#
# Without a display the program runs headless and saves its screen to orvafield-screen.png.
set -euo pipefail
# Relative paths given by the caller (the screenshot) are taken from the caller's folder.
caller=$PWD
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev
  zlib1g-dev libjpeg62-turbo-dev libtiff-dev libproj-dev proj-data
  libopenjp2-7-dev libcairo2-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra libgsf-1-dev libffi-dev
  libsdl2-dev libdbus-1-dev
  clang lld
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${ORVA_RUN_BUILD_DIR:-build/run}
export CCACHE_DIR=${CCACHE_DIR:-$PWD/.ccache}
# clang, as test.sh builds the same folder (a folder already set up keeps its compiler).
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVA_BENCH=OFF > /dev/null
cmake --build "$build" -j "${ORVA_JOBS:-$(nproc)}" --target orvafield orva_demo_root orva_projcsbd

export ORVA_ROOT=${ORVA_ROOT:-$HOME/.local/share/orvafield/root}
mkdir -p "$ORVA_ROOT"
demo="$ORVA_ROOT/Built-in Storage/ORVA/Demo.UDF"
first_run=0
if [ ! -e "$ORVA_ROOT/.orva-demo-made" ]; then
  "$build/bin/orva_demo_root"
  touch "$ORVA_ROOT/.orva-demo-made"
  first_run=1
fi

screenshot=""
seconds=5
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot)
      screenshot=${2:?"--screenshot needs a file name"}
      shift 2
      if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+([.][0-9]+)?$ ]]; then seconds=$1; shift; fi
      ;;
    *) args+=("$1"); shift ;;
  esac
done
if [ -z "$screenshot" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  screenshot=orvafield-screen.png
  echo "No display: running headless for $seconds s and saving the screen to $screenshot"
fi
# The demo project opens by itself on the first run and in screenshot runs.
if [ ${#args[@]} -eq 0 ] && [ -e "$demo" ] && { [ $first_run = 1 ] || [ -n "$screenshot" ]; }; then
  args=(Demo.UDF)
fi
if [ -n "$screenshot" ]; then
  case "$screenshot" in /*) ;; *) screenshot="$caller/$screenshot" ;; esac
  exec "$build/bin/orvafield" --display=headless "--screenshot=$screenshot" "--seconds=$seconds" "${args[@]}"
fi
exec "$build/bin/orvafield" --display=sdl --zoom=2 "${args[@]}"
