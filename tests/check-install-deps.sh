#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/install-deps.sh run by an ordinary user (nobody, when this runs as root) with every
# package missing (dpkg-query finds none): without sudo, and with a sudo that refuses, it says
# in one line what to run as root and ends with code 1, installing nothing; with a sudo that
# may run apt-get, it runs apt-get through it.
# usage: check-install-deps.sh INSTALL_DEPS
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 0755 "$scratch"
cp "$1" "$scratch/install-deps.sh"
mkdir "$scratch/bin"
for tool in grep id; do ln -s "$(command -v "$tool")" "$scratch/bin/$tool"; done
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/dpkg-query"
chmod 0755 "$scratch/bin/dpkg-query"
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
failures=0
run() { # the sudo stub's script or "none"; the expected code; what the output must hold
  rm -f "$scratch/bin/sudo"
  : >"$scratch/sudo.log"
  chmod 0666 "$scratch/sudo.log"
  if [ "$1" != none ]; then
    printf '#!/bin/sh\n%s\n' "$1" >"$scratch/bin/sudo"
    chmod 0755 "$scratch/bin/sudo"
  fi
  local code=0 said
  said=$("${as_user[@]}" env -i PATH="$scratch/bin" "$BASH" "$scratch/install-deps.sh" --test \
    </dev/null 2>&1) || code=$?
  if [ "$code" -ne "$2" ] || ! grep -qF -- "$3" <<<"$said$(cat "$scratch/sudo.log")"; then
    echo "FAIL: sudo ${1%%;*}: code $code, said: $said" >&2
    failures=1
  fi
  if [ "$2" -eq 1 ] && [ "$(wc -l <<<"$said")" -ne 1 ]; then
    echo "FAIL: sudo ${1%%;*}: more than one line: $said" >&2
    failures=1
  fi
}
line="install-deps.sh: run as root: apt-get update && apt-get install -y --no-install-recommends cmake g++ make"
run none 1 "$line"
run 'echo "Sorry, user nobody may not run sudo." >&2; exit 1' 1 "$line"
run "echo \"\$*\" >>$scratch/sudo.log" 0 \
  "env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends cmake g++"
exit "$failures"
