#!/bin/sh
# Runs gtest shards FIRST .. FIRST+COUNT-1 of TOTAL side by side, each on a private D-Bus session
# bus, prints their outputs one after the other and fails when one fails. Each output is kept in
# Testing/shards under the build folder too, where a shard that overran its time can be read.
# usage: run_shards.sh TOTAL FIRST COUNT test-binary [arguments]
total=$1
first=$2
count=$3
shift 3
logs=${KELVORA_BINARY_DIR:-.}/Testing/shards
mkdir -p "$logs" || exit 1
name=$(basename "$1")
# A run of named tests (GTEST_FILTER without a leading '-') keeps its output under their names.
case ${GTEST_FILTER:--} in
-*) ;;
*) name=$name.$GTEST_FILTER ;;
esac
pids=
shard=$first
while [ "$shard" -lt $((first + count)) ]; do
  GTEST_TOTAL_SHARDS=$total GTEST_SHARD_INDEX=$shard dbus-run-session -- "$@" >"$logs/$name.$shard.log" 2>&1 &
  pids="$pids $!"
  shard=$((shard + 1))
done
status=0
for pid in $pids; do
  wait "$pid" || status=1
done
shard=$first
while [ "$shard" -lt $((first + count)) ]; do
  echo "=== shard $shard of $total"
  cat "$logs/$name.$shard.log"
  shard=$((shard + 1))
done
exit $status
