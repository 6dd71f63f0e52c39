#!/bin/bash
# Times the person actions of a large collection on a real X server: Xvfb, the xcb platform, the
# program pinned to two cores, every action sent as X input and timed to the change of the
# screen's pixels (bench_onscreen.cpp). Needs Xvfb, a C compiler and the X development headers
# (libx11-dev libxext-dev libxtst-dev); the screen watcher's source comes from outside the
# repository (PAINTWATCH_SRC, by default ../shared/tools/paintwatch.c beside the checkout).
#
#   bench/onscreen.sh [BUILD_DIR] [SIZES] [ROUNDS]
#     BUILD_DIR  a release tree with bench_onscreen built (default build/bench)
#     SIZES      comma-separated item counts (default 10000,100000)
#     ROUNDS     rounds per action (default 5)
#   PROGRAM_CORES (default 0,1) and SERVER_CORES (default: the other cores) pin the program and
#   the X server; the watcher runs on the server's cores. ZR_ONSCREEN_ONLY picks rows by name.
#   DISPLAY_NUMBER: the first X display number to try for the server (default 77).
#   PERF_OUT=file records the program and the X server with perf while the rows are watched
#   (PERF_ARGS: perf record options, default -g; e.g. "--call-graph dwarf" for stacks through code
#   built without frame pointers).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/bench}
sizes=${2:-10000,100000}
rounds=${3:-5}
program=$(find "$build" -name bench_onscreen -type f -perm -u+x | head -n 1)
[ -n "$program" ] || { echo "no bench_onscreen under $build (cmake --build $build --target bench_onscreen)" >&2; exit 2; }

src=${PAINTWATCH_SRC:-}
if [ -z "$src" ]; then
    for candidate in "$here/../shared/tools/paintwatch.c" "$here/../../shared/tools/paintwatch.c"; do
        [ -f "$candidate" ] && { src=$candidate; break; }
    done
fi
[ -f "$src" ] || { echo "no paintwatch.c (set PAINTWATCH_SRC)" >&2; exit 2; }

work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -o "$work/paintwatch" "$src" -lX11 -lXext -lXtst

cores=$(nproc)
program_cores=${PROGRAM_CORES:-0,1}
server_cores=${SERVER_CORES:-2-$((cores - 1))}

# A display number nobody uses, from DISPLAY_NUMBER on (default 77).
display=${DISPLAY_NUMBER:-77}
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
taskset -c "$server_cores" Xvfb ":$display" -screen 0 2560x1440x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
done

echo "cores: $cores; program on $program_cores, X server and watcher on $server_cores"
echo "load before: $(cat /proc/loadavg)"
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
# The watcher runs here, on the server's cores, for each request line of the program.
mkfifo "$work/req" "$work/rep"
export ZR_WATCH_FIFOS="$work/req,$work/rep" ZR_WATCH_LOG="$work/watch.log"
# The program itself, for the rows that start it as a person does (open, close).
export ZR_PROGRAM="${ZR_PROGRAM:-$(find "$build" -maxdepth 2 -name dumarovistelle -type f -perm -u+x | head -n 1)}"
# No program run here reaches a server but this machine's.
export ZR_ADDON_SERVER=http://127.0.0.1:9 ZR_UPDATE_SERVER=http://127.0.0.1:9
(
    exec 3<"$work/req" 4>"$work/rep"
    while read -r -u 3 line; do
        # Leading NAME=VALUE words of a request go to the watcher's environment (PW_TRACE, PW_PID,
        # PW_PIDFILE, PW_LOG, PW_REGION2); the rest is its argument list. A value of several numbers
        # comes joined by commas, since the request is split at spaces, and is handed on with spaces.
        # shellcheck disable=SC2086 # the request is the watcher's argument list
        set -- $line
        vars=()
        while [ $# -gt 0 ] && [[ $1 == [A-Z_]*=* ]]; do
            if [[ $1 == PW_REGION2=* ]]; then vars+=("${1//,/ }"); else vars+=("$1"); fi
            shift
        done
        taskset -c "$server_cores" env "${vars[@]}" "$work/paintwatch" "$@" >&4 2>>"$work/watch.log" \
            || echo "first_ms=-1 last_ms=-1" >&4
    done
) &
if [ -n "${PERF_OUT:-}" ]; then
    mkfifo "$work/ctl" "$work/ack"
    ZR_PERF_CONTROL="$work/ctl,$work/ack" taskset -c "$program_cores" "$program" "$sizes" "$rounds" &
    program_pid=$!
    # shellcheck disable=SC2086 # PERF_ARGS holds several options
    perf record ${PERF_ARGS:--g} -D -1 --control "fifo:$work/ctl,$work/ack" -p "$program_pid,$server_pid" -o "$PERF_OUT" \
        >"$work/perf.log" 2>&1 &
    perf_pid=$!
    wait "$program_pid"
    kill -INT "$perf_pid"
    wait "$perf_pid" || true
else
    taskset -c "$program_cores" "$program" "$sizes" "$rounds"
fi
grep -v -e '^$' -e '^change' -e '^t0_real=' "$work/watch.log" | sort | uniq -c | sed 's/^/watcher: /' || true
echo "load after: $(cat /proc/loadavg)"
echo "X server pid was $server_pid (for perf: perf record -g -p PID while the rows run)"
