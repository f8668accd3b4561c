#!/usr/bin/env bash
# The program as a user meets it: the real orvandel under Xvfb, in a network
# namespace of its own with loopback alone, driven by clicks and keys. Other
# processes send it datagrams from 127.0.0.2 and 127.0.0.3; the user sends it
# its own message through 127.0.0.1, picks a sender, switches to filter mode,
# clears the log and quits from the File menu. What the window shows is read
# from screenshots: rows of text in the log, and which of them carry the
# forward marker.
#
#   user_session.sh ORVANDEL UDP_PEER SCREEN_CHECK ARTIFACT_DIR VERSION
#
# The screenshots stay in ARTIFACT_DIR; window.png there is the window with a
# few rows and their markers.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/e2e_lib.sh"

inner=false
if [[ "${1:-}" == "--inner" ]]; then
    inner=true
    shift
fi
[[ $# -eq 5 ]] || {
    echo "usage: $0 ORVANDEL UDP_PEER SCREEN_CHECK ARTIFACT_DIR VERSION"
    exit 2
}
binary="$1" peer="$2" check="$3" ARTIFACTS="$4" version="$5"

if ! $inner; then
    require_tools xvfb-run xauth xdotool import ss ip unshare
    choose_network_namespace
    rm -rf "$ARTIFACTS"
    mkdir -p "$ARTIFACTS"
    exec "${NS[@]}" xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
        bash "$0" --inner "$binary" "$peer" "$check" "$ARTIFACTS" "$version"
fi

pid=""
fail() {
    echo "FAIL: $*"
    shot failure 2>/dev/null || true
    echo "screenshots: $ARTIFACTS"
    exit 1
}
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Nothing but loopback may be here before anything is sent.
ip link set lo up || fail "cannot bring lo up in the namespace"
links=$(ip -o link show | awk -F': ' '{print $2}' | tr '\n' ' ')
[[ "$links" == "lo " ]] || fail "the namespace has interfaces besides lo: $links"

send_from() {
    local from=$1
    shift
    "$peer" send "$from" 127.0.0.1 6060 "$@" || fail "sending from $from failed"
}

LOG_SEEN=""
log_shows() {
    local name=$1 want=$2
    shot "$name"
    LOG_SEEN=$("$check" log "$ARTIFACTS/$name.png" "${list_rect[@]}" 2>&1) || true
    [[ "$LOG_SEEN" == "$want" ]]
}
# expect_log NAME ROWS MARKED: waits until the log shows ROWS rows, those
# listed in MARKED (top row 0, "-" for none) with the forward marker; the
# last screenshot is kept as NAME.png.
expect_log() {
    local name=$1 want="rows=$2 marked=$3"
    park_pointer
    wait_until 10 log_shows "$name" "$want" || fail "$name: the log shows '$LOG_SEEN', not '$want'"
    echo "ok: $name: $want"
}

popup_count() {
    [[ $(shown_windows "$pid") -eq $1 ]]
}

"$binary" >"$ARTIFACTS/orvandel.log" 2>&1 &
pid=$!
find_window || fail "the main window did not appear"
read -ra list_rect <<<"$(screen_rect Listbox1)"
read -ra popup_rect <<<"$(screen_rect PopupMenu1)"
title=$(xdotool getwindowname "$WIN")
[[ "$title" == "Orvandel $version" ]] || fail "the title is '$title', not 'Orvandel $version'"
wait_until 10 port_bound 6060 || fail "port 6060 was not bound"
xdotool windowfocus --sync "$WIN"
echo "ok: window '$title' with port 6060 bound"

expect_log 01-start 0 -

# Three datagrams from one sender, two from another: five rows, none marked
# while no sender is chosen.
send_from 127.0.0.2 "first from two" "second from two" "third from two"
send_from 127.0.0.3 "first from three" "second from three"
expect_log 02-received 5 -
# The heading above the rows is one line of text high, not several.
read -r heading pitch <<<"$("$check" heading "$ARTIFACTS/02-received.png" "${list_rect[@]}" |
    sed 's/[a-z]*=//g')"
((pitch > 0 && 2 * heading <= 3 * pitch)) ||
    fail "the log's heading is ${heading} pixels high, with rows ${pitch} apart"
echo "ok: heading ${heading} pixels high, rows ${pitch} apart"

# The destination set to loopback: Send makes the program log its own
# message (from 127.0.0.1). Left at the default it would go nowhere here.
click_control TextField1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 15 127.0.0.1
click_control PushButton1
expect_log 03-own-message 6 -

# Choosing a sender marks its rows at once: the program's own row first,
# then the three rows from 127.0.0.2, the oldest at the bottom.
click_control SelectedIP
xdotool type --delay 15 127.0.0.1
expect_log 04-own-row-marked 6 0
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 15 127.0.0.2
expect_log 04-sender-marked 6 3,4,5
"$check" crop "$ARTIFACTS/04-sender-marked.png" "$WIN_X" "$WIN_Y" "$CONTENT_WIDTH" \
    $((MENU_H + CONTENT_HEIGHT)) "$ARTIFACTS/window.png" || fail "cannot crop the window"

# Filter mode through the popup: a click opens its list, Down and Return
# choose the second item.
click_control PopupMenu1
wait_until 5 popup_count 2 || fail "the mode popup's list did not open"
shot 05-mode-list
xdotool key Down Return
wait_until 5 popup_count 1 || fail "the mode popup's list did not close"
park_pointer
shot 05-filter-mode
same=0
"$check" same "$ARTIFACTS/01-start.png" "$ARTIFACTS/05-filter-mode.png" \
    "${popup_rect[@]}" >/dev/null || same=$?
[[ $same -eq 1 ]] || fail "the mode popup looks as it did at start"
# Now only the chosen sender gets in, with its marker.
send_from 127.0.0.3 "dropped from three" "dropped again"
send_from 127.0.0.2 "let in from two"
expect_log 05-filtered 7 0,4,5,6

click_control PushButton2
expect_log 06-cleared 0 -
"$check" same "$ARTIFACTS/01-start.png" "$ARTIFACTS/06-cleared.png" "${list_rect[@]}" \
    >/dev/null || fail "the cleared log does not look as it did at start"
echo "ok: the cleared log looks as at start"

# Quit through the File menu: a click on its title, then on Quit, its one item.
xdotool mousemove --window "$WIN" 20 $((MENU_H / 2)) click 1
wait_until 5 popup_count 2 || fail "the File menu did not open"
shot 07-file-menu
menu=$(xdotool search --onlyvisible --pid "$pid" | grep -vx "$WIN" | head -1)
eval "$(xdotool getwindowgeometry --shell "$menu" | sed "s/^/FILE_MENU_/")"
xdotool mousemove --window "$menu" $((FILE_MENU_WIDTH / 2)) $((FILE_MENU_HEIGHT / 2)) click 1
exited() { ! kill -0 "$pid" 2>/dev/null; }
wait_until 10 exited || fail "File > Quit did not end the program"
status=0
wait "$pid" || status=$?
pid=""
[[ $status -eq 0 ]] || fail "exit status $status after Quit"
echo "PASS: logged, marked, filtered, cleared and quit through File > Quit with status 0"
