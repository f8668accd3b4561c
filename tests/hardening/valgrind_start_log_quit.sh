#!/usr/bin/env bash
# The real program under valgrind's memcheck, in a network namespace of its
# own (port 6060 is free there, and nothing sent leaves it) and on an X server
# of its own: start, log three datagrams sent to it on loopback, quit with
# Ctrl+Q as a user would. Fails when a block that the program's own code
# allocated is definitely lost (what the system's libraries lose for
# themselves is in valgrind-system-libraries.supp).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
stage=start
if [[ "${1:-}" == --namespace || "${1:-}" == --display ]]; then
    stage="${1#--}"
    shift
fi
binary="$1"
logs="${2:-}"

skip() {
    echo "SKIP: $*"
    exit 77
}

fail() {
    echo "FAIL: $*"
    exit 1
}

# Datagrams that sockets in this network namespace have read so far.
datagrams_read() {
    awk '$1 == "Udp:" && $2 ~ /^[0-9]+$/ { print $2; exit }' /proc/net/snmp
}

run_program() {
    valgrind --leak-check=full --show-leak-kinds=definite --num-callers=40 \
        --suppressions="$here/valgrind-system-libraries.supp" \
        --log-file="$logs/memcheck.%p.log" "$binary" &
    local pid=$!
    local window
    if ! window=$(timeout 90 xdotool search --sync --onlyvisible --name '^Orvandel [0-9]+\.[0-9]+\.[0-9]+$' | head -1); then
        kill "$pid" 2>/dev/null || true
        fail "the main window did not appear"
    fi

    local before
    before=$(datagrams_read)
    for i in 1 2 3; do
        printf 'datagram %d' "$i" >/dev/udp/127.0.0.1/6060
    done
    # Bounded wait until the program has read all three.
    local read=0
    for _ in $(seq 300); do
        read=$(( $(datagrams_read) - before ))
        (( read >= 3 )) && break
        sleep 0.1
    done
    if (( read < 3 )); then
        kill "$pid" 2>/dev/null || true
        fail "the program read $read of the 3 datagrams sent to it"
    fi

    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers ctrl+q
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        fail "Ctrl+Q did not quit the program"
    fi
    local status=0
    wait "$pid" || status=$?
    (( status == 0 )) || fail "exit status $status after Quit"
}

case "$stage" in
namespace)
    ip link set lo up
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --display "$binary" "$logs"
    ;;
display)
    run_program
    ;;
start)
    for tool in valgrind xvfb-run xdotool unshare ip; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    if ldd "$binary" | grep -q libasan; then
        skip "the program is built with AddressSanitizer, which valgrind can't run"
    fi
    unshare --net true 2>/dev/null || skip "no network namespace can be made here"
    logs="$(mktemp -d)"
    trap 'rm -rf "$logs"' EXIT

    unshare --net bash "$0" --namespace "$binary" "$logs"

    shopt -s nullglob
    reports=("$logs"/memcheck.*.log)
    (( ${#reports[@]} > 0 )) || fail "valgrind wrote no report"
    lost=0
    for report in "${reports[@]}"; do
        bytes=$(awk '/definitely lost:/ { gsub(",", "", $4); print $4; exit }' "$report")
        if [[ -n "$bytes" && "$bytes" != 0 ]]; then
            cat "$report"
            lost=$(( lost + bytes ))
        fi
    done
    (( lost == 0 )) || fail "$lost bytes definitely lost by the program's own code"
    echo "PASS: started, logged 3 datagrams and quit under memcheck; nothing of the program's definitely lost"
    ;;
esac
