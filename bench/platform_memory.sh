#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak memory of the app's window showing the platform (PlatformSite) against
# a bare WebEngineView showing the same page, both served by the reference
# household computer on loopback, in the same run. Memory is the sum of the
# resident sizes of the window's process and all its descendants (the
# QtWebEngineProcess helpers), sampled every 50 ms; the peak of that sum over
# the whole run counts. Each side runs several times, alternating, and the
# medians are compared.
#
#   bench/platform_memory.sh [BUILD_DIR] [RUNS]
#
# Goal: site / bare <= 1.2.
set -euo pipefail

build=${1:-build}
runs=${2:-3}
show="$build/bench/bench_platform_show"
household="$build/tools/household/orbin-household"
for program in "$show" "$household"; do
  [ -x "$program" ] || { echo "missing $program; build the targets bench_platform_show and orbin-household" >&2; exit 2; }
done
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

work=$(mktemp -d)
computer=""
cleanup() {
  [ -n "$computer" ] && kill "$computer" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The reference computer on a free loopback port.
"$household" --listen 127.0.0.1 --port 0 >"$work/computer.out" 2>"$work/computer.err" &
computer=$!
for _ in $(seq 100); do
  grep -q '^listening on ' "$work/computer.out" 2>/dev/null && break
  sleep 0.1
done
door=$(sed -n 's/^listening on //p' "$work/computer.out")
[ -n "$door" ] || { echo "the household computer did not start" >&2; exit 1; }
path=/directory

# Every process in the tree under $1, the root included.
tree() {
  local all=("$1") i=0
  while [ $i -lt ${#all[@]} ]; do
    local kids
    kids=$(cat "/proc/${all[$i]}/task/"*/children 2>/dev/null || true)
    for kid in $kids; do all+=("$kid"); done
    i=$((i + 1))
  done
  echo "${all[@]}"
}

# Peak of the summed resident size (kB) of the tree while the command runs.
peak_kb() {
  "$@" >"$work/show.out" 2>"$work/show.err" &
  local root=$! peak=0
  while kill -0 "$root" 2>/dev/null; do
    local sum=0
    for pid in $(tree "$root"); do
      local rss
      rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
      sum=$((sum + ${rss:-0}))
    done
    [ "$sum" -gt "$peak" ] && peak=$sum
    sleep 0.05
  done
  if ! wait "$root" || ! grep -q '^loaded ' "$work/show.out"; then
    echo "the window did not show the page:" >&2
    cat "$work/show.err" >&2
    exit 1
  fi
  echo "$peak"
}

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

bare=() site=()
for run in $(seq "$runs"); do
  bare+=("$(peak_kb "$show" bare "$door$path")")
  site+=("$(peak_kb "$show" site "$door" "$path")")
  echo "run $run: bare ${bare[-1]} kB, site ${site[-1]} kB" >&2
done
bare_kb=$(median "${bare[@]}")
site_kb=$(median "${site[@]}")
awk -v s="$site_kb" -v b="$bare_kb" 'BEGIN {
  printf "platform_memory: site %d kB, bare WebEngineView %d kB (peak RSS of the process tree, median)\n", s, b
  printf "platform_memory: ratio site/bare %.3f (goal <= 1.2)\n", s / b
}'
