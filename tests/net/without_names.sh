#!/usr/bin/env bash
# Runs a test program where no host name resolves, as in a minimal chroot without
# /etc/hosts: in a mount namespace of its own, /etc/hosts is an empty file. Skips when
# the system allows no user and mount namespaces, or a name still resolves there.
#   without_names.sh <program> [arguments...]
set -uo pipefail
unshare -rm true 2> /dev/null || { echo "SKIPPED: this system allows no user and mount namespaces"; exit 0; }
empty=$(mktemp)
trap 'rm -f "$empty"' EXIT
unshare -rm sh -c '
  empty=$1; shift
  mount --bind "$empty" /etc/hosts || exit 1
  if getent hosts localhost > /dev/null; then echo "SKIPPED: localhost still resolves without /etc/hosts"; exit 0; fi
  exec "$@"' sh "$empty" "$@"
