#!/usr/bin/env bash
# Checks Quarnet.exe's PE header and imports: GUI subsystem, the lowest
# Windows version of its build (5.2 x64, 5.1 x86) in both version fields,
# AdbWinApi.dll only loaded at run time, and no import that the declared
# Windows lacks.
# Usage: exe_header_test.sh <Quarnet.exe> <x64|x86> <objdump> <tools/winimports/newer-imports>
set -euo pipefail
exe=$1 build=$2 objdump=$3 newer_imports=$4
case $build in x64) minor=2 ;; x86) minor=1 ;; *) exit 2 ;; esac
dump=$("$objdump" -p "$exe")
fails=0
expect() {  # expect <description> <extended regex>
  if grep -Eq "$2" <<<"$dump"; then echo "ok   $1"; else echo "FAIL $1"; fails=$((fails + 1)); fi
}
expect "GUI subsystem" '^Subsystem[[:space:]]+00000002'
expect "subsystem version 5" '^MajorSubsystemVersion[[:space:]]+5$'
expect "subsystem minor $minor" "^MinorSubsystemVersion[[:space:]]+$minor\$"
expect "OS version 5" '^MajorOSystemVersion[[:space:]]+5$'
expect "OS minor $minor" "^MinorOSystemVersion[[:space:]]+$minor\$"
if grep -Eiq 'DLL Name: AdbWinApi.dll' <<<"$dump"; then
  echo "FAIL AdbWinApi.dll bound at load time"; fails=$((fails + 1))
else
  echo "ok   AdbWinApi.dll not bound at load time"
fi
if newer=$("$newer_imports" "$objdump" "$exe" "5.$minor"); then
  echo "ok   no import newer than Windows 5.$minor"
else
  echo "FAIL imports newer than Windows 5.$minor:"
  sed 's/^/       /' <<<"$newer"
  fails=$((fails + 1))
fi
[ $fails -eq 0 ]
