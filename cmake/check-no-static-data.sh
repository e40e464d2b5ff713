#!/usr/bin/env bash
# Checks that the library's own code keeps no global or static data: the
# module holds no state between calls, so that every call depends on its
# arguments and the host alone.
#
# Reads the symbol tables of the library's object files (built without
# sanitizers, whose instrumentation adds data of its own) and reports every
# data object in a writable section: globals, static members, file-scope and
# function-local statics, and their guard variables. Read-only constants, and
# the vtables and type information that the compiler makes for classes, are
# not state and pass.
#
# usage: check-no-static-data.sh --format elf|pe --tool OBJDUMP_OR_NM
#          [--cxxfilt CXXFILT] -- OBJECT...
set -euo pipefail

format="" tool="" cxxfilt=c++filt
while [[ $# -gt 0 ]]; do
  case $1 in
    --format) format=$2; shift 2 ;;
    --tool) tool=$2; shift 2 ;;
    --cxxfilt) cxxfilt=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "check-no-static-data.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -n $format && -n $tool && $# -gt 0 ]] ||
  { echo "usage: check-no-static-data.sh --format elf|pe --tool TOOL -- OBJECT..." >&2; exit 2; }

# Compiler-made class data: vtables, VTTs, construction vtables, type
# information and its names; and the personality routine's reference.
is_class_data() {
  [[ $1 =~ ^_ZT[VTCIS] || $1 == DW.ref.* ]]
}

# CTest hands a list of objects over as one ;-separated argument.
IFS=';' read -r -a objects <<<"$(IFS=';'; echo "$*")"
found=0
for object in "${objects[@]}"; do
  if [[ $format == elf ]]; then
    # objdump -t: "value flags section<TAB>size name".
    # Writable data lives in .data*, .bss*, .tdata*, .tbss*; .data.rel.ro* is
    # read-only once relocated.
    # The flags column holds spaces, so split at the tab before the size.
    entries=$("$tool" -t "$object" | awk -F '\t' '
      NF == 2 {
        n = split($1, head, " "); section = head[n]
        m = split($2, tail, " "); name = tail[m]
        # Objects, and thread-locals (which carry no object flag).
        if ($1 !~ / O / && section !~ /^\.t(data|bss)/) next
        if (name ~ /^\./) next
        if (section ~ /^\.data\.rel\.ro/) next
        if (section ~ /^\.(data|bss|tdata|tbss)/) print section, name
      }')
  elif [[ $format == pe ]]; then
    # nm: D/d data, B/b bss; section symbols themselves start with a dot.
    entries=$("$tool" "$object" | awk 'NF == 3 && $2 ~ /^[DdBb]$/ && $3 !~ /^\./ {
      print ($2 ~ /[Dd]/ ? ".data" : ".bss"), $3 }')
  else
    echo "check-no-static-data.sh: unknown format $format" >&2
    exit 2
  fi
  while read -r section name; do
    [[ -n ${name:-} ]] || continue
    is_class_data "$name" && continue
    echo "FAIL: $(basename "$object"): $(echo "$name" | "$cxxfilt") in $section"
    found=$((found + 1))
  done <<<"$entries"
done

if [[ $found -gt 0 ]]; then
  echo "$found global or static data object(s) in the library's code"
  exit 1
fi
echo "OK: no global or static data in ${#objects[@]} object file(s)"
