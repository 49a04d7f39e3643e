#!/usr/bin/env bash
# display_screenshot_test.sh WINE-RUN EXE OUT-DIR: runs the display test
# program on the current (test's own) display, takes a screenshot of the
# screen into OUT-DIR/station-display.png and checks the cells' colours.
set -uo pipefail
wine_run=$1 exe=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
app=
finish() {
  if [ -n "$app" ] && kill -0 "$app" 2>/dev/null; then
    touch "$work/quit"
    for _ in $(seq 1 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill "$app" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

"$wine_run" "$exe" "Z:$work/ready" "Z:$work/quit" &
app=$!
for _ in $(seq 1 1200); do
  [ -s "$work/ready" ] && break
  kill -0 "$app" 2>/dev/null || { echo "display program ended early" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/ready" ] || { echo "display program never became ready" >&2; exit 1; }

shot=$out/station-display.png
import -window root "$shot" || { echo "screenshot failed" >&2; exit 1; }
touch "$work/quit"
wait "$app"
rc=$?
app=
[ "$rc" -eq 0 ] || { echo "display program exit code $rc" >&2; exit 1; }

convert "$shot" "$work/shot.ppm" || exit 1
python3 "$here/check_screenshot.py" "$work/shot.ppm" "$(cat "$work/ready")"
