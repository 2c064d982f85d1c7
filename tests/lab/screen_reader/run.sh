#!/usr/bin/env bash
# What a screen reader hears of the real wizard: the wizard on a virtual display with the
# accessibility bus, walked through AT-SPI by walk.py along the guided path and the advanced
# path. Runs inside a lab, as root, and starts everything else as nobody: the wizard and its
# helper from a copy of the build (the helper with its capabilities, as the package installs
# it), the display (Xvfb with a window manager, or weston's headless backend), the session bus
# with the accessibility bus, and the walk.
# Usage (in a lab): run.sh BUILD_BIN_FOLDER [x11|wayland]
set -euo pipefail
bin=$(realpath "$1")
platform=${2:-x11}
here=$(cd "$(dirname "$0")" && pwd)
[[ -n ${DBUS_SYSTEM_BUS_ADDRESS:-} ]] || { echo "run.sh: only in a lab (scripts/lab run)" >&2; exit 2; }

folder=$(mktemp -d /tmp/qarvel-walk.XXXXXX)
xpid="" wmpid=""
cleanup() {
  [[ -n $wmpid ]] && kill "$wmpid" 2>/dev/null
  [[ -n $xpid ]] && kill "$xpid" 2>/dev/null
  rm -rf "$folder"
}
trap cleanup EXIT
chmod 755 "$folder"
# The lock of the router's setup in a folder of this walk's own: the walks on X11 and on
# Wayland run side by side, each against its own lab's router at the same address.
mkdir -p "$folder/bin" "$folder/home/lock"
cp "$bin/qarvel-wizard" "$bin/qarvel-netprobe" "$bin/qarvel-defaults.conf" "$folder/bin/"
cp -r "$bin/res" "$folder/bin/"
# What nobody reads comes along: the checkout may lie in a folder only root may enter.
cp "$here/walk.py" "$folder/bin/"
setcap cap_net_bind_service,cap_net_raw+ep "$folder/bin/qarvel-netprobe"
chown -R 65534:65534 "$folder/home"
chmod 700 "$folder/home"

as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups
           env -i PATH=/usr/bin:/bin HOME="$folder/home" XDG_RUNTIME_DIR="$folder/home"
           XDG_CONFIG_HOME="$folder/home/config" QARVEL_LOCK_DIR="$folder/home/lock"
           DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS")

if [[ $platform == wayland ]]; then
  # A compositor of this run's own, without a screen or input devices: the walk reaches the
  # wizard through the accessibility bus only.
  socket=wayland-qarvel
  "${as_nobody[@]}" weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
    --no-config >"$folder/home/weston.log" 2>&1 &
  xpid=$!
  for _ in $(seq 50); do [[ -S $folder/home/$socket ]] && break; sleep 0.1; done
  [[ -S $folder/home/$socket ]] || { cat "$folder/home/weston.log" >&2; exit 1; }
  session=(WAYLAND_DISPLAY="$socket" QPA=wayland WALK_KEYS=no)
else
  # A display number of this lab's own: labs run side by side.
  display=$(( 100 + RANDOM % 800 ))
  while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
  "${as_nobody[@]}" Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$folder/home/xvfb.log" 2>&1 &
  xpid=$!
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
  # A window manager, as on a desktop: it gives the keyboard to the window that is shown or
  # closed in front, so that Tab and Escape reach where a user's keys would.
  "${as_nobody[@]}" DISPLAY=":$display" openbox --sm-disable \
    >"$folder/home/wm.log" 2>&1 &
  wmpid=$!
  session=(DISPLAY=":$display" QPA=xcb WALK_KEYS=yes)
fi

"${as_nobody[@]}" "${session[@]}" WIZARD="$folder/bin/qarvel-wizard" WALK="$folder/bin/walk.py" \
  LOG="$folder/home/wizard.log" dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    sleep 1
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANGUAGE=en QT_QPA_PLATFORM=$QPA "$WIZARD" >"$LOG" 2>&1 &
    wizard=$!
    status=0
    /usr/bin/python3 "$WALK" || status=$?
    kill $wizard 2>/dev/null
    [[ $status == 0 ]] || cat "$LOG" >&2
    exit $status'
