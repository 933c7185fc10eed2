#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a desktop of its own with Debian's Orca listening: an X
# server, the openbox window manager (so that a shown window is activated,
# as on a desktop), a session bus, the accessibility bus, speech-dispatcher
# with espeak-ng writing to libao's null output, and a home, XDG folders and
# Orca settings of its own, so that nothing of the user's is read or
# written. The command (normally the step table, orca_steps.py) starts Orca
# itself with start_orca.py and the settings in $ORCA_SETTINGS.
#
#   tests/orca/orca-session.sh COMMAND [ARGS...]
#
# Exits 77 (the test is skipped) when orca, speech-dispatcher, espeak-ng or
# openbox is not installed; scripts/deps.sh installs them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [[ -z ${BELVORA_ORCA_SESSION:-} ]]; then
    for tool in orca speech-dispatcher espeak-ng openbox xdotool Xvfb dbus-run-session; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (bash scripts/deps.sh test installs it)"
            exit 77
        fi
    done
    if [[ ! -e /usr/lib/speech-dispatcher-modules/sd_espeak-ng ]]; then
        echo "SKIP: speech-dispatcher-espeak-ng is not installed"
        exit 77
    fi
    work=$(mktemp -d "${TMPDIR:-/tmp}/belvora-orca.XXXXXX")
    source "$here/../../scripts/xvfb.sh"
    trap 'stop_xvfb; rm -rf "$work"' EXIT
    start_xvfb "$work"
    status=0
    env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS DISPLAY="$xvfb_display" BELVORA_ORCA_SESSION="$work" \
        dbus-run-session -- "$0" "$@" || status=$?
    exit "$status"
fi

work=$BELVORA_ORCA_SESSION
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_DATA_HOME/orca" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset GTK_MODULES

# Speech goes through speech-dispatcher and espeak-ng as a user's does, into
# libao's null driver: nothing is played, and Orca's log says what was said.
echo "default_driver=null" >"$HOME/.libao"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'CONF'
AudioOutputMethod "libao"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
LanguageDefaultModule "en" "espeak-ng"
CONF

# Orca's own settings: its defaults (desktop layout, Insert as the Orca key,
# normal verbosity), without braille (no braille display here) and without
# key echo, which would put the name of every key pressed between the
# phrases the steps wait for.
export ORCA_SETTINGS=$XDG_DATA_HOME/orca/user-settings.conf
cat >"$ORCA_SETTINGS" <<'CONF'
{
    "general": {
        "speechServerFactory": "speechdispatcherfactory",
        "enableSpeech": true,
        "enableBraille": false,
        "enableKeyEcho": false,
        "enableTutorialMessages": false,
        "profile": ["Default", "default"],
        "activeProfile": ["Default", "default"],
        "startingProfile": ["Default", "default"]
    },
    "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {}, "keybindings": {}}},
    "pronunciations": {},
    "keybindings": {}
}
CONF

pids=()
stop() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap stop EXIT

/usr/libexec/at-spi-bus-launcher --launch-immediately &
pids+=($!)
for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

mkdir -p "$XDG_RUNTIME_DIR/speech-dispatcher"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
speech-dispatcher --run-single --timeout 0 --log-level 1 --communication-method unix_socket \
    --socket-path "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" >"$work/speechd.log" 2>&1 &
pids+=($!)

export ORCA_WORK=$work QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
