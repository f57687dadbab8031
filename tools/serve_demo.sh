#!/usr/bin/env bash
# Starts the demo game web site and the demo interface server on loopback.
#
#   tools/serve_demo.sh [options]          start both in the background and return
#   tools/serve_demo.sh --foreground ...   run until Ctrl+C / SIGTERM, then stop both
#   tools/serve_demo.sh --stop [--pidfile FILE]
#                                          stop the servers listed in the pid file
#
# Options (environment variable in brackets):
#   --host H          address to bind                     [QELMAR_DEMO_HOST] 127.0.0.1
#   --site-port N     web site port, 0 = any free port    [QELMAR_SITE_PORT] 8480
#   --api-port N      interface server port, 0 = any      [QELMAR_API_PORT]  8481
#   --config FILE     interface server JSON configuration [QELMAR_DEMO_CONFIG]
#   --files DIR       folder served under /download/      [QELMAR_DEMO_FILES]
#   --pidfile FILE    where the two PIDs are written       [QELMAR_DEMO_PIDFILE]
#                     (site first, one per line; default
#                     ${XDG_RUNTIME_DIR:-/tmp}/qelmar-demo-$UID.pids)
#   --logdir DIR      request logs site.log and api.log    [QELMAR_DEMO_LOGDIR]
#                     (default: a new folder under /tmp; in the foreground
#                     the logs go to this script's stderr unless given)
# When QELMAR_SITE_PORT / QELMAR_API_PORT are unset, the port of
# QELMAR_SITE_URL / QELMAR_API_URL is used when they name one.
#
# On success it prints, on stdout, lines that a shell can eval:
#   QELMAR_SITE_URL=http://127.0.0.1:8480
#   QELMAR_API_URL=http://127.0.0.1:8481
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
demo="$here/demo_site"
python=/usr/bin/python3
prog=$(basename "$0")

port_of() {  # port_of URL: the explicit port of an http URL, or nothing
  if [[ ${1:-} =~ ^[a-zA-Z]+://[^/:]+:([0-9]+)(/.*)?$ ]]; then
    echo "${BASH_REMATCH[1]}"
  fi
}

host=${QELMAR_DEMO_HOST:-127.0.0.1}
site_port=${QELMAR_SITE_PORT:-$(port_of "${QELMAR_SITE_URL:-}")}
site_port=${site_port:-8480}
api_port=${QELMAR_API_PORT:-$(port_of "${QELMAR_API_URL:-}")}
api_port=${api_port:-8481}
config=${QELMAR_DEMO_CONFIG:-}
files=${QELMAR_DEMO_FILES:-}
pidfile=${QELMAR_DEMO_PIDFILE:-${XDG_RUNTIME_DIR:-/tmp}/qelmar-demo-$(id -u).pids}
logdir=${QELMAR_DEMO_LOGDIR:-}
foreground=0
stop=0

usage() {  # usage [STATUS]
  sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit "${1:-2}"
}

die() {
  echo "$prog: $*" >&2
  exit 1
}

while [ $# -gt 0 ]; do
  case "$1" in
    --foreground) foreground=1 ;;
    --stop) stop=1 ;;
    --host) [ $# -ge 2 ] || usage; host=$2; shift ;;
    --site-port) [ $# -ge 2 ] || usage; site_port=$2; shift ;;
    --api-port) [ $# -ge 2 ] || usage; api_port=$2; shift ;;
    --config) [ $# -ge 2 ] || usage; config=$2; shift ;;
    --files) [ $# -ge 2 ] || usage; files=$2; shift ;;
    --pidfile) [ $# -ge 2 ] || usage; pidfile=$2; shift ;;
    --logdir) [ $# -ge 2 ] || usage; logdir=$2; shift ;;
    -h|--help) usage 0 ;;
    *) echo "$prog: unknown argument: $1" >&2; usage ;;
  esac
  shift
done

for p in "$site_port" "$api_port"; do
  if ! [[ $p =~ ^[0-9]+$ ]] || [ "$p" -gt 65535 ]; then die "bad port: $p"; fi
done

# is_ours PID: the process is one of the two demo servers
is_ours() {
  local cmd
  cmd=$(tr '\0' ' ' 2>/dev/null < "/proc/$1/cmdline") || return 1
  [[ $cmd == *demo_site/site_server.py* || $cmd == *demo_site/interface_server.py* ]]
}

# stop_pids PID...: SIGTERM each of our servers, wait up to 5 s, then SIGKILL
stop_pids() {
  local pid left
  for pid in "$@"; do
    if is_ours "$pid"; then kill -TERM "$pid" 2>/dev/null || true; fi
  done
  for _ in $(seq 50); do
    left=0
    for pid in "$@"; do is_ours "$pid" && left=1; done
    [ $left = 0 ] && return 0
    sleep 0.1
  done
  for pid in "$@"; do
    if is_ours "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
}

if [ $stop = 1 ]; then
  [ -f "$pidfile" ] || die "no pid file at $pidfile"
  mapfile -t pids < "$pidfile"
  stop_pids "${pids[@]}"
  rm -f -- "$pidfile"
  echo "$prog: stopped ${pids[*]}" >&2
  exit 0
fi

if [ -f "$pidfile" ]; then
  mapfile -t old < "$pidfile"
  for pid in "${old[@]}"; do
    if is_ours "$pid"; then
      die "demo servers from $pidfile are still running (pid $pid); stop them with: $0 --stop --pidfile $pidfile"
    fi
  done
fi

state=$(mktemp -d "${TMPDIR:-/tmp}/qelmar-demo-run.XXXXXX")
if [ -z "$logdir" ] && [ $foreground = 0 ]; then
  logdir=$state
fi
[ -z "$logdir" ] || mkdir -p -- "$logdir"

api_args=(--host "$host" --port "$api_port")
[ -z "$config" ] || api_args+=(--config "$config")
[ -z "$files" ] || api_args+=(--files "$files")

start() {  # start NAME SCRIPT ARGS...: sets started_pid
  local name=$1 script=$2
  shift 2
  if [ -n "$logdir" ]; then
    "$python" -u "$demo/$script" "$@" < /dev/null > "$state/$name.out" 2> "$logdir/$name.log" &
  else
    "$python" -u "$demo/$script" "$@" < /dev/null > "$state/$name.out" &
  fi
  started_pid=$!
}

site_pid=""
api_pid=""
# shellcheck disable=SC2317  # run by the traps below
cleanup() {
  local pids=()
  [ -z "$site_pid" ] || pids+=("$site_pid")
  [ -z "$api_pid" ] || pids+=("$api_pid")
  [ ${#pids[@]} = 0 ] || stop_pids "${pids[@]}"
  rm -f -- "$pidfile" "$state"/*.out
  rmdir -- "$state" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

start site site_server.py --host "$host" --port "$site_port"
site_pid=$started_pid
start api interface_server.py "${api_args[@]}"
api_pid=$started_pid

# wait_listening NAME PID: prints the URL once the server has said it listens
wait_listening() {
  local name=$1 pid=$2 line
  for _ in $(seq 200); do
    line=$(grep -m1 '^listening on ' "$state/$name.out" 2>/dev/null || true)
    if [ -n "$line" ]; then
      echo "${line#listening on }"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$prog: the $name server ended before listening" >&2
      [ -z "$logdir" ] || tail -n 5 "$logdir/$name.log" >&2 || true
      return 1
    fi
    sleep 0.05
  done
  echo "$prog: the $name server did not start listening within 10 s" >&2
  return 1
}

site_url=$(wait_listening site "$site_pid") || exit 1
api_url=$(wait_listening api "$api_pid") || exit 1

mkdir -p -- "$(dirname -- "$pidfile")"
printf '%s\n%s\n' "$site_pid" "$api_pid" > "$pidfile.tmp"
mv -f -- "$pidfile.tmp" "$pidfile"

echo "QELMAR_SITE_URL=$site_url"
echo "QELMAR_API_URL=$api_url"
echo "$prog: web site $site_url (pid $site_pid), interface server $api_url (pid $api_pid); pids in $pidfile${logdir:+, logs in $logdir}" >&2

if [ $foreground = 0 ]; then
  # Leave the servers running; from here on they belong to whoever stops them.
  rm -f -- "$state"/*.out
  rmdir -- "$state" 2>/dev/null || true
  trap - EXIT TERM INT HUP
  exit 0
fi

# Foreground: stay until a signal arrives or one of the servers ends.
status=0
wait -n "$site_pid" "$api_pid" || status=$?
echo "$prog: a demo server ended (status $status); stopping the other" >&2
exit 1
