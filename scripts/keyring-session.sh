#!/bin/sh
# Runs a command against a key store of its own: inside a private session bus (start this script
# under dbus-run-session), with fresh home, data and runtime folders and a keyring daemon whose
# keyring is unlocked with a throwaway password. The user's own key store is never reached.
set -eu
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'throwaway' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
CORVELIN_KEYRING_TEST=1 "$@"
