#!/usr/bin/env bash
# Runs the end-to-end flows in a private D-Bus session with an unlocked
# throw-away keyring and a virtual X display, so no test touches the user's
# own desktop, keyring or files. Arguments name flow files to run (default:
# every flow), e.g. run-e2e.sh flows/setup.test.mjs
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
: "${QUAVEL_BIN:?QUAVEL_BIN must point at the quavel binary}"
export QUAVEL_BIN QUAVEL_SERVER_BIN="${QUAVEL_SERVER_BIN:-}" QUAVEL_E2E_ARTIFACTS="${QUAVEL_E2E_ARTIFACTS:-}"

keyring_home="$(mktemp -d)"
trap 'rm -rf "$keyring_home"' EXIT
export HOME="$keyring_home"

flows=("${@:-flows/}")
# Not exec: the trap above must still remove the keyring folder.

dbus-run-session -- bash -c '
  eval "$(printf %s e2e-keyring | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  export GNOME_KEYRING_CONTROL
  cd "'"$here"'"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" node --test --test-concurrency=1 --test-reporter=spec "$@"
' run-e2e "${flows[@]}"
