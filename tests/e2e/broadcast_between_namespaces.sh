#!/usr/bin/env bash
# Send with the destination left at its default, 255.255.255.255, between two
# network namespaces of the test's own joined by a veth pair: the program
# (10.231.0.1, under Xvfb) in one, a receiver on port 6060 (10.231.0.2) in the
# other. Each namespace has lo and its end of the veth and nothing else, so
# the broadcast cannot leave the machine. The receiver must get exactly one
# datagram: the default message, from the program's port.
#
#   broadcast_between_namespaces.sh ORVANDEL UDP_PEER ARTIFACT_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/e2e_lib.sh"

readonly MESSAGE="Is there anybody out there?"
readonly PROGRAM_HOST=10.231.0.1 RECEIVER_HOST=10.231.0.2

inner=false
if [[ "${1:-}" == "--inner" ]]; then
    inner=true
    shift
fi
if $inner; then
    [[ $# -eq 2 ]] || exit 2
    binary="$1" ARTIFACTS="$2"
    received="$ARTIFACTS/received.txt"
    pid=""
    fail() {
        echo "FAIL: $*"
        shot failure 2>/dev/null || true
        [[ -z "$pid" ]] || kill "$pid" 2>/dev/null || true
        exit 1
    }
    "$binary" >"$ARTIFACTS/orvandel.log" 2>&1 &
    pid=$!
    find_window || fail "the main window did not appear"
    wait_until 10 port_bound 6060 || fail "port 6060 was not bound"
    xdotool windowfocus --sync "$WIN"
    shot 01-start
    # The destination field is left as it starts.
    click_control PushButton1
    got_datagram() { grep -q '^from=' "$received"; }
    wait_until 10 got_datagram || fail "nothing reached the other namespace"
    park_pointer
    shot 02-sent
    xdotool key --clearmodifiers ctrl+q
    exited() { ! kill -0 "$pid" 2>/dev/null; }
    wait_until 10 exited || fail "Ctrl+Q did not end the program"
    status=0
    wait "$pid" || status=$?
    [[ $status -eq 0 ]] || fail "exit status $status after Quit"
    exit 0
fi

[[ $# -eq 3 ]] || {
    echo "usage: $0 ORVANDEL UDP_PEER ARTIFACT_DIR"
    exit 2
}
binary="$1" peer="$2" ARTIFACTS="$3"
require_tools xvfb-run xauth xdotool import ss ip nsenter
[[ $(id -u) -eq 0 ]] || skip "making network namespaces and a veth pair needs root"

ns_program="orvandel-e2e-a-$$" ns_receiver="orvandel-e2e-b-$$"
veth_program="orvA$$" veth_receiver="orvB$$"
receiver_pid=""
cleanup() {
    if [[ -n "$receiver_pid" ]]; then
        kill "$receiver_pid" 2>/dev/null || true
        wait "$receiver_pid" 2>/dev/null || true
    fi
    # Deleting a namespace deletes the veth end inside it, and so the pair.
    ip netns del "$ns_program" 2>/dev/null || true
    ip netns del "$ns_receiver" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 143' TERM INT
# Namespaces left by a run that was killed outright, whose shell is gone.
for stale in $(ip netns list 2>/dev/null | grep -o '^orvandel-e2e-[ab]-[0-9]*' || true); do
    kill -0 "${stale##*-}" 2>/dev/null || ip netns del "$stale" 2>/dev/null || true
done

if ! reason=$(ip netns add "$ns_program" 2>&1 && ip netns add "$ns_receiver" 2>&1); then
    skip "cannot make network namespaces here ($reason)"
fi
# The pair is made with its ends already inside the namespaces.
if ! reason=$(ip link add "$veth_program" netns "$ns_program" type veth \
    peer name "$veth_receiver" netns "$ns_receiver" 2>&1); then
    skip "cannot make a veth pair here ($reason)"
fi
# Runs a command in a namespace. nsenter switches the network namespace
# alone; "ip -n" and "ip netns exec" also remount / and /sys, which fails
# where / is no mount point (a chroot).
in_ns() {
    local ns=$1
    shift
    nsenter --net="/run/netns/$ns" "$@"
}
# Addresses, links up, and a route of its own for the limited broadcast,
# which goes to the veth alone.
setup() {
    in_ns "$ns_program" ip addr add "$PROGRAM_HOST/24" dev "$veth_program" &&
        in_ns "$ns_receiver" ip addr add "$RECEIVER_HOST/24" dev "$veth_receiver" &&
        in_ns "$ns_program" ip link set lo up &&
        in_ns "$ns_program" ip link set "$veth_program" up &&
        in_ns "$ns_receiver" ip link set lo up &&
        in_ns "$ns_receiver" ip link set "$veth_receiver" up &&
        in_ns "$ns_program" ip route add 255.255.255.255/32 dev "$veth_program"
}
if ! reason=$(setup 2>&1); then
    skip "cannot set up the namespaces here ($reason)"
fi

fail() {
    echo "FAIL: $*"
    exit 1
}
# Before anything is sent: lo and the veth are all there is, with no default
# route, in either namespace.
for pair in "$ns_program $veth_program" "$ns_receiver $veth_receiver"; do
    read -r ns veth <<<"$pair"
    links=$(in_ns "$ns" ip -o link show | awk -F': ' '{sub(/@.*/, "", $2); print $2}' | sort | tr '\n' ' ')
    want=$(printf '%s\n' lo "$veth" | sort | tr '\n' ' ')
    [[ "$links" == "$want" ]] || fail "namespace $ns has '$links', not '$want'"
    [[ -z "$(in_ns "$ns" ip route show default)" ]] || fail "namespace $ns has a default route"
done
route=$(in_ns "$ns_program" ip route get 255.255.255.255)
[[ "$route" == *"dev $veth_program "* ]] || fail "the broadcast would not go to the veth: $route"
carrier() { in_ns "$1" ip link show "$2" | grep -q LOWER_UP; }
wait_until 5 carrier "$ns_program" "$veth_program" || fail "the veth has no carrier"
wait_until 5 carrier "$ns_receiver" "$veth_receiver" || fail "the veth has no carrier"

rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
received="$ARTIFACTS/received.txt"
# nsenter becomes the receiver, so that $! is the receiver's own process.
nsenter --net="/run/netns/$ns_receiver" "$peer" recv 6060 60 >"$received" 2>&1 &
receiver_pid=$!
receiver_ready() { grep -qx ready "$received"; }
wait_until 5 receiver_ready || fail "the receiver did not start: $(cat "$received")"

status=0
in_ns "$ns_program" xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
    bash "$0" --inner "$binary" "$ARTIFACTS" || status=$?
# The program has ended: whatever it sent has arrived.
kill "$receiver_pid" 2>/dev/null || true
wait "$receiver_pid" 2>/dev/null || true
receiver_pid=""
[[ $status -eq 0 ]] || fail "the program's side failed (status $status); screenshots: $ARTIFACTS"

got=$(grep -v -x ready "$received" || true)
want="from=$PROGRAM_HOST:6060 bytes=${#MESSAGE} payload=$MESSAGE"
[[ "$got" == "$want" ]] || fail "the receiver got '$got', not '$want'"
echo "PASS: one broadcast of the default message reached the other namespace"
