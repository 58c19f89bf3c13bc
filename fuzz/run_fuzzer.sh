#!/bin/sh
# run_fuzzer.sh <fuzzer> <seed folder> <work folder> <runs> <seconds>
# Runs a libFuzzer target from a fresh copy of its seeds, with a fixed
# random seed so that a run can be repeated; new inputs and any crash
# input go to the work folder, never into the source tree.
set -eu
fuzzer=$1 seeds=$2 work=$3 runs=$4 seconds=$5
rm -rf "$work"
mkdir -p "$work/corpus"
exec "$fuzzer" -seed=1 -runs="$runs" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$seeds"
