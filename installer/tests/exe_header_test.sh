#!/usr/bin/env bash
# Checks Penwick.exe's PE header and imports: console subsystem, the lowest
# Windows version of its build, the installation calls bound at load time,
# DiInstallDriverW only looked up by name, the manifest resource, and no
# import that the declared Windows lacks.
# Usage: exe_header_test.sh <Penwick.exe> <x64|x86> <objdump> <tools/winimports/newer-imports>
set -euo pipefail
source "$(dirname "$4")/exe-header-checks.sh"
header_load "$@"
expect "console subsystem" '^Subsystem[[:space:]]+00000003'
expect_lowest_windows
expect "imports SetupCopyOEMInfW" '[[:space:]]SetupCopyOEMInfW$'
expect "imports UpdateDriverForPlugAndPlayDevicesW" '[[:space:]]UpdateDriverForPlugAndPlayDevicesW$'
expect "links newdev.dll" 'DLL Name: newdev.dll'
expect_not "no import of DiInstallDriverW" '[[:space:]]DiInstallDriverW$'
expect "manifest resource (type 24, id 1)" 'Entry: ID: 0x000018'
for text in 'level="asInvoker"' 'uiAccess="false"' '<dpiAware[^>]*>true</dpiAware>'; do
  if grep -aEq "$text" "$exe"; then echo "ok   manifest holds $text"; else fail "manifest holds $text"; fi
done
if grep -aq 'DiInstallDriverW' "$exe"; then echo "ok   DiInstallDriverW named for the lookup"; else fail "lookup name"; fi
expect_no_newer_imports
header_verdict
