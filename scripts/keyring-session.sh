#!/bin/sh
# Runs a command against a key store of its own: inside a private session bus (start this script
# under dbus-run-session), with fresh home, data, cache and runtime folders and a keyring daemon
# whose keyring is unlocked with a throwaway password. The user's own key store is never reached.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" \
  XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'throwaway' | gnome-keyring-daemon --unlock --components=secrets >/dev/null

# The daemon returns before it owns its bus name. A command that asked for the key store in that
# gap would have the bus start a second daemon, one with no unlocked keyring, which then wants
# a password prompt that cannot be shown. So wait for the unlocked daemon to own the name.
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
tries=0
until owned; do
  tries=$((tries + 1))
  if [ "$tries" -ge 200 ]; then
    echo "keyring-session: the keyring daemon did not take the Secret Service name within 10 s" >&2
    exit 1
  fi
  sleep 0.05
done
CORVELIN_KEYRING_TEST=1 "$@"
