#!/usr/bin/env bash
# Starts the music's smooth position test RUNS times in a row (default 50), idle and then beside
# two busy loops, on the timing tests' PulseAudio null sink, and prints each start's figures and
# how many starts passed. Run from the repository root after a build: bench/position_steadiness.sh
set -u
cd "$(dirname "$0")/.."
runs="${RUNS:-50}"
tests/pulse.sh start build/pulse

# Runs the test $runs times; prints one line per start and the count of starts that passed.
starts() {
  local passed=0
  for i in $(seq "$runs"); do
    out=$(build/timing_tests --gtest_filter='SyncTiming.ThePositionMovesEveryFrameCloseToTheSoundHeard' 2>&1)
    line=$(grep -o 'position step per frame: .*' <<<"$out")
    if grep -q '\[  PASSED  \] 1 test' <<<"$out"; then passed=$((passed + 1)); fi
    echo "  $i: ${line:-no figures}"
  done
  echo "$1: $passed of $runs starts passed"
}

starts idle
busy=()
for _ in 1 2; do (while :; do :; done) & busy+=($!); done
starts "beside two busy loops"
kill "${busy[@]}"
tests/pulse.sh stop build/pulse
