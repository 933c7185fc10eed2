#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command as on a desktop with a screen reader: an X display of its
# own, a session bus, and the accessibility bus that screen readers listen
# on. Qt programs started from the command use the X display and tell the
# accessibility bus what they show.
set -euo pipefail

if [[ -z ${BELVORA_WITH_ATSPI:-} ]]; then
    # The X server picks a free display itself and says which: choosing one
    # by its lock file, as xvfb-run -a does, can pick the display of a server
    # that is still going away.
    work=$(mktemp -d "${TMPDIR:-/tmp}/belvora-atspi.XXXXXX")
    source "$(dirname "$0")/../../scripts/xvfb.sh"
    trap 'stop_xvfb; rm -rf "$work"' EXIT
    start_xvfb "$work"
    status=0
    DISPLAY=$xvfb_display BELVORA_WITH_ATSPI=1 dbus-run-session -- "$0" "$@" || status=$?
    exit "$status"
fi

/usr/libexec/at-spi-bus-launcher --launch-immediately &
launcher=$!
trap 'kill "$launcher" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1; then
        break
    fi
    sleep 0.1
done

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"
