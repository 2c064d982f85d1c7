#!/usr/bin/env bash
# The test command works anywhere: ctest lists every test outside a lab too, and the unit and
# UI tests pass as an ordinary user without a lab. As root it plays that user: nobody, with no
# capability, in a network of its own (loopback alone) and a mount namespace where only the
# folder ctest writes its logs in is nobody's; run by anyone else it runs as them. The list
# must be the same here and there, and both labels must pass.
# Usage: anywhere_test.sh BUILD_DIR
set -euo pipefail

if [[ ${1:-} == --as-nobody ]]; then
  shift
  ip link set lo up
  # A checkout may lie in a folder only root may enter (mktemp -d): here each such folder on the
  # way to the build and the sources is seen through an overlay whose top is open to all.
  for path in "$PWD" "$(readlink -f "$source")"; do
    walked=""
    IFS=/ read -ra parts <<<"${path#/}"
    for part in "${parts[@]}"; do
      walked+=/$part
      setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$walked" && continue
      top=$(mktemp -d "$layers/layer.XXXXXX")
      mkdir "$top/upper" "$top/work"
      chmod 755 "$top/upper"
      mount -t overlay overlay -o "lowerdir=$walked,upperdir=$top/upper,workdir=$top/work" "$walked"
    done
  done
  mount -t tmpfs -o uid=65534,gid=65534,mode=0755 tmpfs "$PWD/Testing"
  exec setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all \
    env HOME=/tmp "$@"
fi

cd "$1"
self=$(readlink -f "$0")
export source=$(dirname "$self")
# No lab in sight: its name, its script and its system bus go.
plain=(env -u QARVEL_LAB -u QARVEL_LAB_SCRIPT -u QARVEL_LAB_OWN -u DBUS_SYSTEM_BUS_ADDRESS)
if [[ $(id -u) -eq 0 ]]; then
  mkdir -p Testing
  layers=$(mktemp -d /tmp/qarvel-anywhere.XXXXXX)
  export layers
  trap 'rm -rf "$layers"' EXIT
  plain=(unshare -m -n --propagation private "$self" --as-nobody "${plain[@]}")
fi
count() { sed -n 's/^Total Tests: //p'; }

listed_here=$(ctest -N | count)
listed_there=$("${plain[@]}" ctest -N | count)
echo "ctest -N lists $listed_here tests here and $listed_there without a lab"
[[ -n $listed_here && $listed_here == "$listed_there" ]] || { echo "FAIL: the lists differ"; exit 1; }

status=0
for label in unit ui; do
  echo "ctest -L $label, without root or a lab:"
  "${plain[@]}" ctest -L "^$label\$" -j2 --output-on-failure --timeout 300 | tail -n 4 || status=1
done
exit $status
