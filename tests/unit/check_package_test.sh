#!/usr/bin/env bash
# scripts/check-package against stand-ins for lintian and the two validators: it passes when
# lintian is content (whether or not it prints anything) and fails when lintian fails.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/deb"
touch "$work/deb/qarvel-wizard_1.0_amd64.deb"
for tool in desktop-file-validate appstreamcli; do
  printf '#!/bin/sh\nexit 0\n' >"$work/bin/$tool"
done

run() {  # lintian's output and exit code → check-package's exit code
  printf '#!/bin/sh\nprintf "%s"\nexit %s\n' "$1" "$2" >"$work/bin/lintian"
  chmod +x "$work/bin/"*
  PATH="$work/bin:$PATH" "$root/scripts/check-package" "$work/deb" >/dev/null 2>&1
  echo $?
}

failed=0
expect() {  # name, expected, actual
  if [[ $2 != "$3" ]]; then echo "FAIL $1: expected exit $2, got $3"; failed=1; else echo "ok   $1"; fi
}
expect "silent lintian passes" 0 "$(run '' 0)"
expect "a warning only passes" 0 "$(run 'W: qarvel-wizard: some-warning\n' 0)"
expect "the root note alone passes" 0 "$(run 'running with root privileges is not recommended!\n' 0)"
expect "an error fails" 1 "$(run 'E: qarvel-wizard: some-error\n' 2)"
exit $failed
