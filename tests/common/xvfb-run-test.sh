#!/usr/bin/env bash
# Runs a window test that needs a real X display (Qt on xcb): on the current
# display when there is one, otherwise on a private Xvfb started for the run.
set -u
export QT_QPA_PLATFORM=xcb
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
# Start the search for a free display at a random number so parallel runs on a
# shared machine rarely meet; xvfb-run -a skips numbers in use.
exec xvfb-run -a -n $((200 + RANDOM % 700)) -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
