#!/usr/bin/env bash
# Checks Penwick.exe's PE header and imports: console subsystem, the lowest
# Windows version of its build, the installation calls bound at load time,
# DiInstallDriverW only looked up by name, the manifest resource, and no
# import that the declared Windows lacks.
# Usage: exe_header_test.sh <Penwick.exe> <x64|x86> <objdump> <tools/winimports/newer-imports>
set -euo pipefail
exe=$1 build=$2 objdump=$3 newer_imports=$4
case $build in x64) minor=2 ;; x86) minor=1 ;; *) exit 2 ;; esac
dump=$("$objdump" -p "$exe")
fails=0
expect() {  # expect <description> <extended regex>
  if grep -Eq "$2" <<<"$dump"; then echo "ok   $1"; else echo "FAIL $1"; fails=$((fails + 1)); fi
}
expect_not() {
  if grep -Eq "$2" <<<"$dump"; then echo "FAIL $1"; fails=$((fails + 1)); else echo "ok   $1"; fi
}
expect "console subsystem" '^Subsystem[[:space:]]+00000003'
expect "subsystem version 5.$minor" '^MajorSubsystemVersion[[:space:]]+5$'
expect "subsystem minor $minor" "^MinorSubsystemVersion[[:space:]]+$minor\$"
expect "OS version 5" '^MajorOSystemVersion[[:space:]]+5$'
expect "OS minor $minor" "^MinorOSystemVersion[[:space:]]+$minor\$"
expect "imports SetupCopyOEMInfW" '[[:space:]]SetupCopyOEMInfW$'
expect "imports UpdateDriverForPlugAndPlayDevicesW" '[[:space:]]UpdateDriverForPlugAndPlayDevicesW$'
expect "links newdev.dll" 'DLL Name: newdev.dll'
expect_not "no import of DiInstallDriverW" '[[:space:]]DiInstallDriverW$'
expect "manifest resource (type 24, id 1)" 'Entry: ID: 0x000018'
for text in 'level="asInvoker"' 'uiAccess="false"' '<dpiAware[^>]*>true</dpiAware>'; do
  if grep -aEq "$text" "$exe"; then echo "ok   manifest holds $text"; else echo "FAIL manifest holds $text"; fails=$((fails + 1)); fi
done
if grep -aq 'DiInstallDriverW' "$exe"; then echo "ok   DiInstallDriverW named for the lookup"; else echo "FAIL lookup name"; fails=$((fails + 1)); fi
if newer=$("$newer_imports" "$objdump" "$exe" "5.$minor"); then
  echo "ok   no import newer than Windows 5.$minor"
else
  echo "FAIL imports newer than Windows 5.$minor:"
  sed 's/^/       /' <<<"$newer"
  fails=$((fails + 1))
fi
[ $fails -eq 0 ]
