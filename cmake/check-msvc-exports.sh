#!/usr/bin/env bash
# Checks the boundary of the library DLL built for the host compiler's ABI:
#  - its export table holds exactly the names of the expected list (the
#    marker undecorated, the six members under their Microsoft names) and
#    nothing else: no implicit member, no helper, no runtime piece;
#  - its C++ imports all come from the host DLL, decorated the Microsoft way,
#    and the host exports each of them; they are listed, with their plain
#    reading, in the output;
#  - everything else it imports is the system's: DisableThreadLibraryCalls
#    from KERNEL32.dll, the frame handler from vcruntime140.dll, the heap
#    from the universal CRT. No DLL of mingw's runtime.
#
# usage: check-msvc-exports.sh --objdump OBJDUMP --undname UNDNAME
#          --library DLL --host HOST-DLL --expected LIST
set -euo pipefail

objdump="" undname="" library="" host="" expected=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --objdump) objdump=$2; shift 2 ;;
    --undname) undname=$2; shift 2 ;;
    --library) library=$2; shift 2 ;;
    --host) host=$2; shift 2 ;;
    --expected) expected=$2; shift 2 ;;
    *) echo "check-msvc-exports.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -n $objdump && -n $undname && -n $library && -n $host && -n $expected ]] ||
  { echo "check-msvc-exports.sh: missing arguments" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
plain() { "$undname" "$1" | sed -n '2p'; }

grep -v '^#' "$expected" | sed '/^[[:space:]]*$/d' | sort -u >"$work/expected"
"$objdump" -p "$library" >"$work/library.p"
"$objdump" -p "$host" >"$work/host.p"

# llvm-objdump -p: the export table is "Ordinal RVA Name" rows after the
# header line; each import DLL is a "DLL Name:" line followed by
# "Hint Name" rows.
exports() {
  awk '/^[[:space:]]*Ordinal[[:space:]]+RVA[[:space:]]+Name/ {on = 1; next}
       on && NF == 0 {on = 0}
       on && NF >= 3 && $1 ~ /^[0-9]+$/ {print $3}' "$1"
}
exports "$work/library.p" | sort -u >"$work/exports"
exports "$work/host.p" | sort -u >"$work/host"
awk '/^[[:space:]]*DLL Name:/ {dll = tolower($3); next}
     /^[[:space:]]*$/ {dll = ""}
     dll != "" && NF == 2 && $1 ~ /^[0-9]+$/ {print dll, $2}' \
  "$work/library.p" | sort -u >"$work/imports"

# --- Exports ----------------------------------------------------------------
while IFS= read -r name; do
  fail "exports what it should not: $name ($(plain "$name"))"
done < <(comm -13 "$work/expected" "$work/exports")
while IFS= read -r name; do
  fail "does not export: $name ($(plain "$name"))"
done < <(comm -23 "$work/expected" "$work/exports")
echo "exports ($(wc -l <"$work/exports")):"
while IFS= read -r name; do
  if [[ $name == \?* ]]; then
    echo "  $name"
    echo "      $(plain "$name")"
  else
    echo "  $name"
  fi
done <"$work/exports"

# --- Imports ----------------------------------------------------------------
host_dll=$(basename "$host" | tr '[:upper:]' '[:lower:]')
awk -v dll="$host_dll" '$1 == dll {print $2}' "$work/imports" >"$work/from-host"
[[ -s $work/from-host ]] || fail "imports nothing from $host_dll"
echo "imports from $host_dll ($(wc -l <"$work/from-host")):"
while IFS= read -r name; do
  echo "  $name"
  echo "      $(plain "$name")"
  [[ $name == \?* ]] || fail "imports an undecorated name from the host: $name"
  grep -qxF -- "$name" "$work/host" || fail "imports $name, which $host_dll does not export"
done <"$work/from-host"

grep -qx "kernel32.dll DisableThreadLibraryCalls" "$work/imports" ||
  fail "does not import DisableThreadLibraryCalls from KERNEL32.dll"
grep -qx "vcruntime140.dll __CxxFrameHandler3" "$work/imports" ||
  fail "does not unwind through vcruntime140.dll's __CxxFrameHandler3"
echo "imports from the system:"
while read -r dll name; do
  [[ $dll == "$host_dll" ]] && continue
  echo "  $dll $name"
  case $dll in
    kernel32.dll | vcruntime140.dll | api-ms-win-crt-*.dll) ;;
    *) fail "imports $name from $dll, which is neither the host nor the system" ;;
  esac
  [[ $name == \?* ]] && fail "imports a C++ name from $dll: $name"
done <"$work/imports"

if [[ $failures -gt 0 ]]; then
  echo "$failures problem(s) in $library"
  exit 1
fi
echo "OK: $library"
