#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Proves the README's two commands on pristine Debian 12 roots, as a new user
# would meet them: each command runs alone in a root of its own, made by
# mmdebstrap and holding nothing but apt, git and a clone of the current
# commit. Then the first command runs once more in the second root, after
# the tests, as a developer who built both would run it.
#
# The first command passes when the program is up and still running 5 s
# later (on the offscreen platform; the script then ends it); the second
# must exit 0. Prints each command's outcome and time, removes every mount it
# made, and exits non-zero on any failure. Runs as root; needs nothing from
# the network but the Debian archive. Takes about 15 to 25 minutes.
#   scripts/check-fresh-machine.sh [WORKDIR]   (default /var/tmp/songhaul-fresh)
# The base root is built once into WORKDIR/bookworm.tar and unpacked afresh
# for every run; delete that file to build it anew.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/var/tmp/songhaul-fresh}
mkdir -p "$work" && work=$(realpath "$work")
base=$work/bookworm.tar
limit=${FRESH_LIMIT_SECONDS:-3600}  # any one command

if [ "$(id -u)" != 0 ]; then
  echo "check-fresh-machine: run as root (it builds roots and mounts into them)" >&2
  exit 2
fi
command -v mmdebstrap >/dev/null || {
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mmdebstrap >/dev/null
}
if [ -n "$(git -C "$top" status --porcelain --untracked-files=no)" ]; then
  echo "check-fresh-machine: note: uncommitted changes are not part of the check;" \
    "it clones commit $(git -C "$top" rev-parse --short HEAD)"
fi

readme_command() {  # N: the Nth command of the README's fenced block
  awk '/^```sh$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$top/README.md" | sed -n "$1p"
}
run_command=$(readme_command 1)
test_command=$(readme_command 2)

mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ ! -s "$base" ]; then
  echo "== building the base root (once)"
  mmdebstrap --variant=apt --include=ca-certificates,git bookworm "$work/building.tar" >"$work/mmdebstrap.log" 2>&1 ||
    { tail -n 30 "$work/mmdebstrap.log"; exit 1; }
  mv "$work/building.tar" "$base"
fi

new_root() {  # NAME: sets root to a fresh root holding a clone of HEAD at /root/songhaul
  root=$work/$1
  if [ -d "$root" ]; then
    umount -R -l "$root"/{proc,sys,dev,tmp} 2>/dev/null || true
    rm -rf --one-file-system "$root"
  fi
  mkdir -p "$root"
  tar -C "$root" -xf "$base"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  git clone -q --no-local "$top" "$root/root/songhaul"
  git -C "$root/root/songhaul" checkout -q "$(git -C "$top" rev-parse HEAD)"
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys" && mounted+=("$root/sys")
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev" && mounted+=("$root/dev")
  mount -t tmpfs tmpfs "$root/tmp" && mounted+=("$root/tmp")
}

in_root() {  # ROOT COMMAND: runs COMMAND in the clone, in a clean environment
  chroot "$1" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin QT_QPA_PLATFORM=offscreen \
    bash -c "cd /root/songhaul && $2"
}

program_in() {  # ROOT: the pid of a songhaul process running in ROOT, if any
  local pid
  for pid in $(pgrep -x songhaul || true); do
    [ "$(readlink "/proc/$pid/root")" = "$1" ] && { echo "$pid"; return; }
  done
  # A songhaul running outside the root is none of ours: no failure, which
  # set -e would take for the end of the check.
  return 0
}

failures=0
report() {  # WHAT OUTCOME SECONDS
  printf '%-40s %-6s %5d s\n' "$1" "$2" "$3"
  [ "$2" = pass ] || failures=$((failures + 1))
}

# The first command: passes when the program has been up for 5 s.
check_run() {  # ROOT LABEL
  local root=$1 label=$2 log=$work/$2.log start pid up=""
  start=$(date +%s)
  setsid bash -c "$(declare -f in_root); in_root '$root' \"\$1\"" _ "$run_command" >"$log" 2>&1 &
  local job=$!
  while kill -0 "$job" 2>/dev/null && (($(date +%s) - start < limit)); do
    pid=$(program_in "$root")
    if [ -n "$pid" ]; then
      sleep 5
      kill -0 "$pid" 2>/dev/null && up=yes
      break
    fi
    sleep 1
  done
  local took=$(($(date +%s) - start))
  kill -- -"$job" 2>/dev/null || true
  wait "$job" 2>/dev/null || true
  if [ -n "$up" ]; then
    report "$label" pass "$took"
  else
    report "$label" FAIL "$took"
    tail -n 30 "$log"
  fi
}

check_test() {  # ROOT LABEL
  local root=$1 label=$2 log=$work/$2.log start
  start=$(date +%s)
  if timeout "$limit" bash -c "$(declare -f in_root); in_root '$1' \"\$1\"" _ "$test_command" >"$log" 2>&1; then
    report "$label" pass $(($(date +%s) - start))
  else
    report "$label" FAIL $(($(date +%s) - start))
    tail -n 40 "$log"
  fi
}

echo "== commit $(git -C "$top" rev-parse --short HEAD), logs in $work"
new_root run-root
check_run "$root" "first command, fresh root"
cleanup
new_root test-root
check_test "$root" "second command, fresh root"
check_run "$root" "first command, after the tests"
cleanup
if ((failures)); then
  echo "check-fresh-machine: $failures check(s) failed"
  exit 1
fi
echo "check-fresh-machine: both commands hold on a fresh Debian 12"
