#!/usr/bin/env bash
# Builds the Linux edition and runs it against the demo servers on loopback (building and
# testing both editions is tools/test.sh's job).
#
#   tools/run-demo.sh
#
# With a display ($DISPLAY set) the launcher opens there; log in with account "demo",
# password "demo123", and the game window opens. The demo servers (tools/serve_demo.sh, on
# free ports) stop when the launcher ends.
# Without a display the launcher runs on a private Xvfb screen, logs in by itself and writes
# a screenshot of each step (login window, page loaded, credentials, the game window) into
# the folder QELMAR_DEMO_SHOTS (default: build/demo-screenshots/<date-time>), named at the end;
# with GDK_SCALE=2 (or 3, 4) that screen shows as many device pixels per logical pixel.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh --linux
cmake --preset linux
cmake --build --preset linux --target qelmar

echo
echo "Built: $PWD/build/linux/bin/qelmar"
echo

if [ -z "${DISPLAY:-}" ]; then
  shots=${QELMAR_DEMO_SHOTS:-$PWD/build/demo-screenshots/$(date +%Y%m%d-%H%M%S)}
  echo "No display: running on Xvfb, screenshots go to $shots"
  exec /usr/bin/python3 tools/demo_screenshots.py --out "$shots" \
    --launcher "$PWD/build/linux/bin/qelmar" --scale "${GDK_SCALE:-1}"
fi

pidfile=$(mktemp -u "${TMPDIR:-/tmp}/qelmar-run-demo.XXXXXX")
urls=$(bash tools/serve_demo.sh --site-port 0 --api-port 0 --pidfile "$pidfile")
trap 'bash tools/serve_demo.sh --stop --pidfile "$pidfile" >/dev/null 2>&1 || true' EXIT
export QELMAR_SITE_URL QELMAR_API_URL
QELMAR_SITE_URL=$(sed -n 's/^QELMAR_SITE_URL=//p' <<< "$urls")
QELMAR_API_URL=$(sed -n 's/^QELMAR_API_URL=//p' <<< "$urls")
echo "Demo site $QELMAR_SITE_URL, interface server $QELMAR_API_URL"
echo "Log in with account \"demo\", password \"demo123\"; the game window follows."
"$PWD/build/linux/bin/qelmar"
