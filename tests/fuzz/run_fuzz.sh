#!/bin/sh
# Runs a fuzz target for a few seconds from its seeds, with a temporary folder of its own that
# must be empty again when it ends: a target leaves nothing behind.
# Usage: run_fuzz.sh TARGET WORK CORPUS   (WORK: the folder of the inputs it finds)
set -eu
exe=$1
work=$2
corpus=$3
tmp="$work-tmp"
rm -rf "$tmp"
mkdir -p "$work" "$work-artifacts" "$tmp"
TMPDIR="$tmp" "$exe" -max_total_time=5 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work-artifacts/" "$work" "$corpus"
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "fuzz: $(basename "$exe") left in its temporary folder: $left" >&2
  exit 1
fi
rmdir "$tmp"
