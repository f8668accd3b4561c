#!/usr/bin/env bash
# Starts the real orvandel on an X server of its own, waits for its window,
# quits it with the Quit shortcut as a user would, and checks the exit status.
# Arguments given to the program must change nothing.
set -euo pipefail

if [[ "${1:-}" == "--inner" ]]; then
    mode=inner
    shift
fi
binary="$1"
for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

inner() {
    # Arguments are ignored: a platform switch must not take effect.
    "$binary" -platform offscreen --no-such-option &
    local pid=$!
    local window
    if ! window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Orvandel [0-9]+\.[0-9]+\.[0-9]+$' | head -1); then
        echo "FAIL: the main window did not appear"
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers ctrl+q
    local status=0
    # Bounded wait for the program to end.
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "FAIL: Ctrl+Q did not quit the program"
        kill "$pid"
        exit 1
    fi
    wait "$pid" || status=$?
    if [[ $status -ne 0 ]]; then
        echo "FAIL: exit status $status after Quit"
        exit 1
    fi
    echo "PASS: window shown, quit through Ctrl+Q with status 0"
}
if [[ "${mode:-}" == inner ]]; then
    inner
else
    exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" --inner "$binary"
fi
