#!/usr/bin/env bash
# A check by hand of what a screen reader hears: the wizard on a virtual display with the
# accessibility bus, read through AT-SPI by atspi_walk.py (welcome, setup type, connectivity,
# exit question). Needs xvfb, at-spi2-core and python3-pyatspi, which the tests do not.
# Run it in the lab:  scripts/lab run dhcp-open -- tests/manual/atspi_run.sh build/bin/qarvel-wizard
set -u
wizard=$(realpath "$1")
walk="$(cd "$(dirname "$0")" && pwd)/atspi_walk.py"
home=$(mktemp -d)
Xvfb :77 -screen 0 1280x1024x24 >/dev/null 2>&1 &
xpid=$!
sleep 1
export DISPLAY=:77 WALK=$walk WIZARD=$wizard HOME_DIR=$home
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  sleep 1
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANGUAGE=en XDG_CONFIG_HOME="$HOME_DIR/config" \
    XDG_RUNTIME_DIR="$HOME_DIR" QT_QPA_PLATFORM=xcb "$WIZARD" >/dev/null 2>&1 &
  wpid=$!
  sleep 3
  /usr/bin/python3 "$WALK"
  kill $wpid 2>/dev/null
'
kill $xpid
rm -rf "$home"
