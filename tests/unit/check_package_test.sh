#!/usr/bin/env bash
# scripts/check-package against stand-ins for lintian, hardening-check, dpkg-deb and the two
# validators: it passes when lintian is content (whether or not it prints anything) and fails
# when lintian fails, when lintian names a hardening tag, or when a program is not hardened.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/deb"
touch "$work/deb/qarvel-wizard_1.0_amd64.deb"
for tool in desktop-file-validate appstreamcli; do
  printf '#!/bin/sh\nexit 0\n' >"$work/bin/$tool"
done
# dpkg-deb -x DEB FOLDER: the three programs, empty.
printf '#!/bin/sh\nmkdir -p "$3/usr/lib/qarvel" && touch "$3/usr/lib/qarvel/qarvel-netprobe" "$3/usr/lib/qarvel/qarvel-cli" "$3/usr/lib/qarvel/qarvel-wizard"\n' >"$work/bin/dpkg-deb"

run() {  # lintian's output and exit code, hardening-check's exit code → check-package's
  printf '#!/bin/sh\nprintf "%s"\nexit %s\n' "$1" "$2" >"$work/bin/lintian"
  printf '#!/bin/sh\nexit %s\n' "${3:-0}" >"$work/bin/hardening-check"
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
expect "a hardening tag fails" 1 "$(run 'I: qarvel-wizard: hardening-no-bindnow [usr/lib/qarvel/qarvel-cli]\n' 0)"
expect "an unhardened program fails" 1 "$(run '' 0 1)"
exit $failed
