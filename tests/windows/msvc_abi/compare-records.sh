#!/usr/bin/env bash
# Compares the scenario record of this build with those of other builds of
# the same sources (tests/reliability/ScenarioRecord.cpp): every line must be
# equal. References that do not exist (a build not made) are passed over;
# with none at all the test is skipped (77).
#
# usage: compare-records.sh RECORD [REFERENCE...]
set -euo pipefail

record=${1:?usage: compare-records.sh RECORD [REFERENCE...]}
shift
[[ -s $record ]] || { echo "FAIL: no record at $record"; exit 1; }

compared=0 failures=0
for reference in "$@"; do
  if [[ ! -f $reference ]]; then
    echo "not built, passed over: $reference"
    continue
  fi
  compared=$((compared + 1))
  if diff -u "$reference" "$record" >"$record.diff"; then
    echo "equal ($(wc -l <"$record") lines): $reference"
    rm -f "$record.diff"
  else
    failures=$((failures + 1))
    echo "FAIL: differs from $reference (first differences; all in $record.diff):"
    head -n 60 "$record.diff"
    echo "(a reference made from other sources differs too: run that build's tests again)"
  fi
done
if [[ $compared -eq 0 ]]; then
  echo "no other build's record to compare with: skipped"
  exit 77
fi
[[ $failures -eq 0 ]]
