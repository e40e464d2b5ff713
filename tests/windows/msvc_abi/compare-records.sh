#!/usr/bin/env bash
# Compares the scenario record of this build with those of other builds of
# the same sources (tests/reliability/ScenarioRecord.cpp): every line must be
# equal. Each record's first line names the sources it was made from; a
# reference made from others is refused. References that do not exist (a
# build not made) are passed over, and with none at all the test is skipped
# (77); with QORKSRX_REQUIRE_RECORDS=1 (tools/test) each missing one fails.
#
# usage: compare-records.sh RECORD [REFERENCE...]
set -euo pipefail

record=${1:?usage: compare-records.sh RECORD [REFERENCE...]}
shift
[[ -s $record ]] || { echo "FAIL: no record at $record"; exit 1; }
require=${QORKSRX_REQUIRE_RECORDS:-0}

sources=$(head -n 1 "$record")
[[ $sources == "sources "* ]] || { echo "FAIL: $record does not name its sources"; exit 1; }

compared=0 failures=0
for reference in "$@"; do
  if [[ ! -f $reference ]]; then
    if [[ $require == 1 ]]; then
      failures=$((failures + 1))
      echo "FAIL: not built: $reference (QORKSRX_REQUIRE_RECORDS=1: every other build's record is needed)"
    else
      echo "not built, passed over: $reference"
    fi
    continue
  fi
  compared=$((compared + 1))
  theirs=$(head -n 1 "$reference")
  if [[ $theirs != "$sources" ]]; then
    failures=$((failures + 1))
    echo "FAIL: $reference was made from other sources (${theirs:-no sources line}; this build's: $sources):"
    echo "run that build's tests again"
    continue
  fi
  if diff -u "$reference" "$record" >"$record.diff"; then
    echo "equal ($(wc -l <"$record") lines, $sources): $reference"
    rm -f "$record.diff"
  else
    failures=$((failures + 1))
    echo "FAIL: differs from $reference (first differences; all in $record.diff):"
    head -n 60 "$record.diff"
  fi
done
if [[ $compared -eq 0 && $failures -eq 0 ]]; then
  echo "no other build's record to compare with: skipped"
  exit 77
fi
[[ $failures -eq 0 ]]
