#!/usr/bin/env bash
# newer-imports on an exe that imports Vista's SRW lock calls: both named
# against 5.1 and 5.2, none against 6.0.
# Usage: newer_imports_test.sh <newer-imports> <objdump> <sample.exe>
set -euo pipefail
check=$1 objdump=$2 exe=$3
fails=0
expect() {  # expect <description> <expected exit code> <expected output> <declared>
  set +e
  out=$("$check" "$objdump" "$exe" "$4")
  rc=$?
  set -e
  if [ "$rc" = "$2" ] && [ "$out" = "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: exit $rc, output:"
    echo "$out"
    fails=$((fails + 1))
  fi
}
vista='kernel32.dll!AcquireSRWLockExclusive needs Windows 6.0
kernel32.dll!ReleaseSRWLockExclusive needs Windows 6.0'
expect "Vista imports named against XP" 1 "$vista" 5.1
expect "Vista imports named against Server 2003" 1 "$vista" 5.2
expect "none against Vista" 0 "" 6.0
expect "none against Windows 10" 0 "" 10.0
set +e
"$check" "$objdump" /dev/null 5.1 >/dev/null 2>&1
rc=$?
set -e
if [ "$rc" -ge 2 ]; then echo "ok   no program, no pass"; else echo "FAIL no program gave $rc"; fails=$((fails + 1)); fi
[ $fails -eq 0 ]
