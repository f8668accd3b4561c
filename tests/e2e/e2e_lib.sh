# Sourced by the end-to-end scripts: skipping, bounded waits, screenshots,
# and the program's controls by their place in the window.

# Where each control stands in the window's content area (below the menu
# bar): left, top, width, height.
declare -A PLACE=(
    [TextField1]="20 31 162 24"
    [PushButton1]="20 176 162 34"
    [PopupMenu1]="20 238 162 34"
    [SelectedIP]="20 284 162 24"
    [PushButton2]="20 386 162 34"
    [Listbox1]="211 31 489 389"
)
readonly CONTENT_WIDTH=720 CONTENT_HEIGHT=440
readonly TITLE_PATTERN='^Orvandel [0-9]+\.[0-9]+\.[0-9]+$'

skip() {
    echo "SKIP: $*"
    exit 77
}

require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh --test)"
    done
}

# Sets NS to the command that runs a program in a network namespace of its
# own: as root directly, elsewhere in a user namespace where those are
# allowed; skips the test where neither can be made.
choose_network_namespace() {
    NS=(unshare --net)
    local reason
    if ! reason=$("${NS[@]}" true 2>&1); then
        NS=(unshare --map-root-user --net)
        "${NS[@]}" true 2>/dev/null ||
            skip "cannot make a network namespace here (${reason:-no reason given}); run as root on Linux"
    fi
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# wait_until SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds;
# fails once SECONDS have passed, or after as many tries as fit in them.
wait_until() {
    local seconds=$1
    shift
    local deadline=$(($(now_ms) + seconds * 1000)) tries=$((seconds * 20 + 1))
    while ! "$@"; do
        tries=$((tries - 1))
        if ((tries <= 0 || $(now_ms) >= deadline)); then
            return 1
        fi
        sleep 0.05
    done
}

# The program's main window: sets WIN, WIN_X, WIN_Y and MENU_H (the height of
# the menu bar above the content area).
find_window() {
    local found
    found=$(timeout 20 xdotool search --sync --onlyvisible --name "$TITLE_PATTERN" | head -1) || true
    [[ -n "$found" ]] || return 1
    WIN=$found
    # shellcheck disable=SC2034 # set by the eval below, not all used
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    WIN_X=$X
    WIN_Y=$Y
    MENU_H=$((HEIGHT - CONTENT_HEIGHT))
    if ((WIDTH != CONTENT_WIDTH || MENU_H < 0)); then
        echo "window is ${WIDTH}x${HEIGHT}, not ${CONTENT_WIDTH} wide with ${CONTENT_HEIGHT} below the menu bar"
        return 1
    fi
}

port_bound() {
    [[ -n "$(ss -Huln "sport = :$1")" ]]
}

# The control's rectangle in screen pixels: x y width height.
screen_rect() {
    local l t w h
    read -r l t w h <<<"${PLACE[$1]}"
    echo "$((WIN_X + l)) $((WIN_Y + MENU_H + t)) $w $h"
}

click_control() {
    local l t w h
    read -r l t w h <<<"${PLACE[$1]}"
    xdotool mousemove --window "$WIN" $((l + w / 2)) $((MENU_H + t + h / 2)) click 1
}

# Moves the pointer off the window, so that no hover effect shows in a shot.
park_pointer() {
    xdotool mousemove $((WIN_X + CONTENT_WIDTH + 40)) $((WIN_Y + 10))
}

# The program's windows that are shown now: the main window and any open
# popup or menu.
shown_windows() {
    xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l
}

shot() {
    import -window root "$ARTIFACTS/$1.png"
}
