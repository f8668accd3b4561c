#!/usr/bin/env bash
# Every road out of the real orvandel ends with a status and no crash: Quit,
# the window closed, the display lost (idle and under a flood of datagrams),
# and the signals that end a process. Each case gets an X server of its own,
# since one of them ends it; all run in a network namespace with loopback
# alone, so that port 6060 is the program's and the flood stays inside.
#
#   exit_paths.sh ORVANDEL UDP_PEER CLOSE_WINDOW
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/e2e_lib.sh"

inner=false
if [[ "${1:-}" == "--inner" ]]; then
    inner=true
    shift
fi
[[ $# -eq 3 ]] || {
    echo "usage: $0 ORVANDEL UDP_PEER CLOSE_WINDOW"
    exit 2
}
binary="$1" peer="$2" closer="$3"

if ! $inner; then
    require_tools Xvfb xdotool ss ip unshare
    choose_network_namespace
    exec "${NS[@]}" bash "$0" --inner "$binary" "$peer" "$closer"
fi

ip link set lo up
work=$(mktemp -d)
xpid="" pid="" flooder=""
stop_all() {
    local p
    for p in "$pid" "$flooder" "$xpid"; do
        [[ -n "$p" ]] && kill -9 "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    pid="" flooder="" xpid=""
}
trap 'stop_all; rm -rf "$work"' EXIT
trap 'exit 143' TERM INT

fail() {
    echo "FAIL: $*"
    [[ -f "$work/orvandel.log" ]] && sed 's/^/  | /' "$work/orvandel.log" | tail -n 40
    exit 1
}

start_display() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    xpid=$!
    display_named() { [[ -s "$work/display" ]]; }
    wait_until 20 display_named || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
}

exited() { ! kill -0 "$pid" 2>/dev/null; }

# run_case NAME EXPECTED_STATUS ACTION...
run_case() {
    local name=$1 expected=$2
    shift 2
    start_display
    # A background job starts with SIGINT ignored; a user's program doesn't.
    env --default-signal "$binary" >"$work/orvandel.log" 2>&1 &
    pid=$!
    find_window || fail "$name: the main window did not appear"
    wait_until 10 port_bound 6060 || fail "$name: port 6060 was not bound"
    "$@"
    wait_until 20 exited || fail "$name: the program did not end"
    local status=0
    wait "$pid" || status=$?
    pid=""
    # A sanitizer turns a crash into status 1, which the display cases expect:
    # what it printed tells the two apart.
    if grep -Eq 'Sanitizer|runtime error:|Segmentation fault' "$work/orvandel.log"; then
        fail "$name: the program crashed or broke a sanitizer's rule (status $status)"
    fi
    [[ $status -eq $expected ]] || fail "$name: exit status $status, not $expected"
    stop_all
    echo "ok: $name: status $status"
}

quit_by_key() {
    xdotool windowfocus --sync "$WIN"
    xdotool key --clearmodifiers ctrl+q
}
close_window() { "$closer" "$WIN"; }
end_display() { kill "$xpid"; }
end_display_under_flood() {
    "$peer" flood 127.0.0.1 127.0.0.1 6060 30 &
    flooder=$!
    # The flood is under way once the program has logged some of it.
    sleep 1
    kill -0 "$flooder" 2>/dev/null || fail "the flood did not start"
    kill "$xpid"
}
signal() { kill "-$1" "$pid"; }

run_case "File > Quit by its key" 0 quit_by_key
run_case "the window closed" 0 close_window
run_case "the display lost" 1 end_display
run_case "the display lost under a flood" 1 end_display_under_flood
run_case "SIGTERM" $((128 + 15)) signal TERM
run_case "SIGINT" $((128 + 2)) signal INT
run_case "SIGHUP" $((128 + 1)) signal HUP
echo "PASS: every road out ended with its status and no crash"
