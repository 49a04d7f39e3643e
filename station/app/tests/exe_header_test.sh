#!/usr/bin/env bash
# Checks Quarnet.exe's PE header and imports: GUI subsystem, the lowest
# Windows version of its build (5.2 x64, 5.1 x86) in both version fields,
# AdbWinApi.dll only loaded at run time, and no import that the declared
# Windows lacks.
# Usage: exe_header_test.sh <Quarnet.exe> <x64|x86> <objdump> <tools/winimports/newer-imports>
set -euo pipefail
source "$(dirname "$4")/exe-header-checks.sh"
header_load "$@"
expect "GUI subsystem" '^Subsystem[[:space:]]+00000002'
expect_lowest_windows
if grep -Eiq 'DLL Name: AdbWinApi.dll' <<<"$dump"; then
  fail "AdbWinApi.dll bound at load time"
else
  echo "ok   AdbWinApi.dll not bound at load time"
fi
expect_no_newer_imports
header_verdict
