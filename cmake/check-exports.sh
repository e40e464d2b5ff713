#!/usr/bin/env bash
# Checks what the library's binary offers and takes at its boundary:
#  - it exports exactly the names in the expected list (the marker under its
#    plain C name and the class's six members), nothing else of its own;
#  - its own code defines no symbol that the host library provides: every
#    platform symbol is taken from the host, never carried along;
#  - on Windows, every platform symbol is imported from the host DLL, and
#    DllMain's DisableThreadLibraryCalls is imported from KERNEL32.
#
# usage: check-exports.sh --format elf|pe --nm NM [--objdump OBJDUMP]
#          [--cxxfilt CXXFILT] --library LIB --host HOSTLIB
#          --expected LIST --platform-dir DIR -- OBJECT...
set -euo pipefail

format="" nm="" objdump="" cxxfilt="" library="" host="" expected="" platform_dir=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --format) format=$2; shift 2 ;;
    --nm) nm=$2; shift 2 ;;
    --objdump) objdump=$2; shift 2 ;;
    --cxxfilt) cxxfilt=$2; shift 2 ;;
    --library) library=$2; shift 2 ;;
    --host) host=$2; shift 2 ;;
    --expected) expected=$2; shift 2 ;;
    --platform-dir) platform_dir=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "check-exports.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
# CTest hands a list of objects over as one ;-separated argument.
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"
[[ -n $format && -n $nm && -n $library && -n $host && -n $expected ]] ||
  { echo "check-exports.sh: missing arguments" >&2; exit 2; }
[[ ${#objects[@]} -gt 0 ]] || { echo "check-exports.sh: no object files given" >&2; exit 2; }
if [[ -z $cxxfilt ]]; then
  cxxfilt=$(dirname "$nm")/$(basename "$nm" | sed 's/nm$/c++filt/')
  command -v "$cxxfilt" >/dev/null 2>&1 || cxxfilt=c++filt
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

grep -v '^#' "$expected" | sed '/^[[:space:]]*$/d' | sort -u >"$work/expected"

# --- What the binary exports, and what the host exports -------------------
if [[ $format == elf ]]; then
  # "address type name" of each defined dynamic symbol.
  "$nm" -D --defined-only "$library" | awk 'NF == 3 {print $2, $3}' >"$work/exports.typed"
  "$nm" -D --defined-only "$host" | awk 'NF == 3 && $2 ~ /^[TDBR]$/ {print $3}' | sort -u >"$work/host"
elif [[ $format == pe ]]; then
  [[ -n $objdump ]] || { echo "check-exports.sh: --objdump is needed for pe" >&2; exit 2; }
  "$objdump" -p "$library" >"$work/library.p"
  "$objdump" -p "$host" >"$work/host.p"
  pe_exports() {
    awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
         on && /^[[:space:]]*$/ {on = 0}
         on && $1 ~ /^\[/ {print $NF}' "$1"
  }
  pe_exports "$work/library.p" | awk '{print "T", $1}' >"$work/exports.typed"
  pe_exports "$work/host.p" | sort -u >"$work/host"
else
  echo "check-exports.sh: unknown format $format" >&2
  exit 2
fi
[[ -s $work/host ]] || fail "the host library $host exports nothing"

awk '{print $2}' "$work/exports.typed" >"$work/exports.mangled"
"$cxxfilt" <"$work/exports.mangled" >"$work/exports.demangled"
paste -d '\t' "$work/exports.typed" "$work/exports.demangled" >"$work/exports"

# On ELF the type information of the platform's interfaces is shared by
# every binary that uses them (weak, default visibility): those entries are
# the platform's, not exports of this library.
platform_classes=""
if [[ -n $platform_dir ]]; then
  platform_classes=$(grep -hoE 'class[[:space:]]+QOR_PLATFORM_(API|INTERFACE)[[:space:]]+[A-Za-z_][A-Za-z0-9_]*' \
    "$platform_dir"/*.h | awk '{print $3}' | sort -u | tr '\n' ' ')
fi
is_platform_typeinfo() {
  local type=$1 demangled=$2 class
  [[ $format == elf && ( $type == V || $type == W ) ]] || return 1
  case $demangled in
    "typeinfo for "*) class=${demangled#typeinfo for } ;;
    "typeinfo name for "*) class=${demangled#typeinfo name for } ;;
    *) return 1 ;;
  esac
  [[ " $platform_classes " == *" $class "* ]]
}
# Clang gives a weak instantiation of a standard-library template the
# visibility of its arguments, so std::exchange<QORBaseUnknown*> and the like
# leave an ELF library whose interfaces have default visibility. They are
# the toolchain's, identical in every module, and no part of the interface.
is_std_instantiation() {
  local type=$1 mangled=$2
  [[ $format == elf && $type == W && $mangled =~ ^_ZN?K?St ]]
}
# Clang's UndefinedBehaviorSanitizer checks indirect calls against the type
# information of function types, which it emits weak and visible.
is_function_typeinfo() {
  local type=$1 mangled=$2
  [[ $format == elf && $type == V && $mangled =~ ^_ZT[IS]F ]]
}

: >"$work/found"
toolchain_count=0
while IFS=$'\t' read -r typed demangled; do
  type=${typed%% *}
  if grep -qxF -- "$demangled" "$work/expected"; then
    echo "$demangled" >>"$work/found"
  elif is_platform_typeinfo "$type" "$demangled"; then
    :
  elif is_std_instantiation "$type" "${typed#* }" || is_function_typeinfo "$type" "${typed#* }"; then
    toolchain_count=$((toolchain_count + 1))
  else
    fail "exports what it should not: $demangled (${typed#* })"
  fi
done <"$work/exports"
sort -u "$work/found" -o "$work/found"
while IFS= read -r missing; do
  fail "does not export: $missing"
done < <(comm -23 "$work/expected" "$work/found")

# --- The library's own code defines no host symbol ------------------------
# Strong definitions only: an inline function of a platform header compiled
# into the library is a private copy (weak on ELF, COMDAT on Windows), not a
# replacement of the host's.
: >"$work/defined"
: >"$work/undefined"
for object in "${objects[@]}"; do
  "$nm" "$object" >"$work/object.nm"
  if [[ $format == elf ]]; then
    awk 'NF == 3 && $2 ~ /^[TDBRG]$/ {print $3}' "$work/object.nm" >>"$work/defined"
  else
    # A COMDAT definition X comes with its own section, named like .text$X.
    awk 'NF == 3 && $3 ~ /\$/ {sub(/^[^$]*\$/, "", $3); comdat[$3] = 1; next}
         NF == 3 && $2 ~ /^[TDBR]$/ {strong[$3] = 1}
         END {for (s in strong) if (!(s in comdat)) print s}' "$work/object.nm" >>"$work/defined"
  fi
  awk 'NF == 2 && $1 == "U" {sub(/^__imp_/, "", $2); print $2}' "$work/object.nm" >>"$work/undefined"
done
sort -u "$work/defined" -o "$work/defined"
sort -u "$work/undefined" -o "$work/undefined"
while IFS= read -r symbol; do
  fail "the library defines a symbol of the host itself: $(echo "$symbol" | "$cxxfilt")"
done < <(comm -12 "$work/defined" "$work/host")

# --- Windows: imports ------------------------------------------------------
if [[ $format == pe ]]; then
  # "DLL-name symbol" for each imported name.
  awk '/^[[:space:]]*DLL Name:/ {dll = tolower($3); next}
       /^[[:space:]]*$/ {dll = ""}
       dll != "" && NF >= 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ {print dll, $3}' \
    "$work/library.p" | sort -u >"$work/imports"
  host_dll=$(basename "$host" | tr '[:upper:]' '[:lower:]')
  grep -qx "kernel32.dll DisableThreadLibraryCalls" "$work/imports" ||
    fail "does not import DisableThreadLibraryCalls from KERNEL32.dll"
  awk -v dll="$host_dll" '$1 == dll {print $2}' "$work/imports" | sort -u >"$work/from-host"
  [[ -s $work/from-host ]] || fail "imports nothing from $host_dll"
  # Every platform symbol that the library's code uses is taken from the
  # host DLL.
  while IFS= read -r symbol; do
    fail "uses $(echo "$symbol" | "$cxxfilt") of the host without importing it from $host_dll"
  done < <(comm -12 "$work/undefined" "$work/host" | comm -23 - "$work/from-host")
  echo "imports $(wc -l <"$work/from-host") symbols from $host_dll, DisableThreadLibraryCalls from KERNEL32.dll"
fi

echo "exports: $(wc -l <"$work/found") of $(wc -l <"$work/expected") expected, $(wc -l <"$work/exports") in all"
[[ $toolchain_count -eq 0 ]] ||
  echo "passed over $toolchain_count weak symbol(s) of the compiler's own (std:: instantiations, function type information)"
if [[ $failures -gt 0 ]]; then
  echo "$failures problem(s) in $library"
  exit 1
fi
echo "OK: $library"
