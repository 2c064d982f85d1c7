#!/bin/sh
# Runs a program in a D-Bus session of its own with an unlocked GNOME Keyring whose files lie in
# a folder made for the run (the user's own keyrings are never touched), then removes it; or in
# QARVEL_KEYRING_HOME, kept for the next run.
# Usage: with_keyring.sh PROGRAM [ARGS...]
set -eu
if [ -z "${QARVEL_KEYRING_SESSION:-}" ]; then
  command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null || {
    echo "with_keyring.sh: dbus-run-session or gnome-keyring-daemon is missing (scripts/setup-deps)" >&2
    exit 1
  }
  if [ -n "${QARVEL_KEYRING_HOME:-}" ]; then
    folder=$QARVEL_KEYRING_HOME
  else
    folder=$(mktemp -d /tmp/qarvel-keyring-XXXXXX)
    trap 'rm -rf "$folder"' EXIT
  fi
  status=0
  QARVEL_KEYRING_SESSION=$folder HOME=$folder XDG_DATA_HOME=$folder/data XDG_RUNTIME_DIR=$folder \
    XDG_CONFIG_HOME=$folder/config dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi
printf 'test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
QARVEL_TEST_KEYRING=yes exec "$@"
