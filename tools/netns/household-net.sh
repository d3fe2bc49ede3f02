#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two network namespaces, one for the household computer and one for the
# phone, joined by a veth pair on a private /24 of their own and reaching
# nothing else: no route leaves them, so whatever runs inside talks only to
# the other side of the cable.
#
#   household-net.sh up   COMPUTER_NS PHONE_NS NET/24 [COMPUTER_HOST [PHONE_HOST]]
#   household-net.sh down COMPUTER_NS PHONE_NS
#
# NET is the network's address, e.g. 192.168.232.0/24; the hosts are the last
# numbers of the two addresses (default 10 and 20: the phone's discovery tries
# the hosts within 24 of its own address first, so the computer is found at
# once). "up" prints "COMPUTER_ADDRESS PHONE_ADDRESS" on success, removes
# whatever it made on failure, and fails when either namespace exists already.
# "down" stops what still runs inside the namespaces (started by the caller,
# which made them; TERM, then KILL after five seconds) and removes them; a
# namespace already gone is no error, and Ctrl+C does not interrupt it.
# Both need root (or CAP_NET_ADMIN and CAP_SYS_ADMIN).
set -uo pipefail

usage() {
  sed -n 's/^#   //p' "$0" >&2
  exit 2
}

# Ends every process still inside namespace $1: politely, then, for whatever
# still runs after five seconds (a process that ignores TERM), for good.
stop_inside() {
  local ns=$1 pids=()
  mapfile -t pids < <(ip netns pids "$ns" 2>/dev/null)
  [ ${#pids[@]} -gt 0 ] || return 0
  kill -TERM "${pids[@]}" 2>/dev/null
  for _ in $(seq 50); do
    mapfile -t pids < <(ip netns pids "$ns" 2>/dev/null)
    [ ${#pids[@]} -gt 0 ] || return 0
    sleep 0.1
  done
  kill -KILL "${pids[@]}" 2>/dev/null
  return 0
}

down() {
  # Once taking down has begun, Ctrl+C or a TERM (the caller's own, or a
  # second one) must not leave a namespace behind: what this starts ignores
  # them too, and the whole of it is bounded by the grace period above.
  trap '' INT TERM
  local ns
  for ns in "$@"; do
    ip netns list 2>/dev/null | awk -v ns="$ns" '$1 == ns { found = 1 } END { exit !found }' || continue
    stop_inside "$ns"
    ip netns del "$ns" 2>/dev/null
  done
  return 0
}

up() {
  local computer=$1 phone=$2 net=$3 computer_host=${4:-10} phone_host=${5:-20}
  if ! [[ $net =~ ^([0-9]+\.[0-9]+\.[0-9]+)\.0/24$ ]]; then
    echo "household-net.sh: NET must be a /24 such as 192.168.232.0/24, not \"$net\"" >&2
    exit 2
  fi
  local prefix=${BASH_REMATCH[1]}
  local computer_address=$prefix.$computer_host phone_address=$prefix.$phone_host
  local made=()
  fail() {
    echo "household-net.sh: $*" >&2
    down "${made[@]}"
    exit 1
  }
  local out
  out=$(ip netns add "$computer" 2>&1) || fail "ip netns add $computer: $out"
  made+=("$computer")
  out=$(ip netns add "$phone" 2>&1) || fail "ip netns add $phone: $out"
  made+=("$phone")
  # Both ends are made inside the namespaces, so the host never holds either
  # and the fixed names cannot meet an interface of the host.
  local steps=(
    "-n $computer link add to-phone type veth peer name to-computer netns $phone"
    "-n $computer addr add $computer_address/24 dev to-phone"
    "-n $phone addr add $phone_address/24 dev to-computer"
    "-n $computer link set lo up"
    "-n $phone link set lo up"
    "-n $computer link set to-phone up"
    "-n $phone link set to-computer up"
  )
  local step
  for step in "${steps[@]}"; do
    # shellcheck disable=SC2086 # each step is a list of words
    out=$(ip $step 2>&1) || fail "ip $step: $out"
  done
  echo "$computer_address $phone_address"
}

[ $# -ge 1 ] || usage
case $1 in
  up) [ $# -ge 4 ] && [ $# -le 6 ] || usage; shift; up "$@" ;;
  down) [ $# -eq 3 ] || usage; shift; down "$@" ;;
  *) usage ;;
esac
