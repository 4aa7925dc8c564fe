#!/usr/bin/env bash
# Runs a test program beside a PulseAudio daemon of its own: a null sink
# "beacon", and a capture source "BeaconInput" fed by the sink's monitor
# (Qt lists no monitor as an input). What is played into the sink, the
# program hears. Where no daemon can start, the program is told why in
# VELTRASAT_NO_SOUND_SERVER and skips.
# Usage: with-pulseaudio.sh PROGRAM [ARGS...]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null ||
    ! command -v paplay >/dev/null; then
    "$root/scripts/install-deps.sh" test >&2 || true
fi

reason=""
if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null ||
    ! command -v paplay >/dev/null; then
    reason="pulseaudio and pulseaudio-utils are not installed and could not be installed"
else
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    chmod 700 "$XDG_RUNTIME_DIR"
    unset PULSE_SERVER
    log="$XDG_RUNTIME_DIR/pulseaudio.log"
    if ! pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
        --load=module-native-protocol-unix --load="module-null-sink sink_name=beacon" \
        >"$log" 2>&1; then
        reason="the PulseAudio daemon would not start: $(grep -v -i warn "$log" | tail -n 1)"
    else
        trap 'pulseaudio --kill >/dev/null 2>&1; rm -rf "$XDG_RUNTIME_DIR"' EXIT
        if ! pactl load-module module-remap-source master=beacon.monitor source_name=beacon_in \
            source_properties=device.description=BeaconInput >>"$log" 2>&1 ||
            ! pactl set-default-source beacon_in >>"$log" 2>&1; then
            reason="PulseAudio started but the capture source could not be made: $(tail -n 1 "$log")"
        fi
    fi
fi

export VELTRASAT_NO_SOUND_SERVER="$reason"
"$@"
