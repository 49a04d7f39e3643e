#!/usr/bin/env bash
# Runs the real Penwick.exe under Wine against fixture trees: package folder
# beside the exe, installed oem INFs in the prefix's windows/inf. Uses a
# private prefix of its own (removed at the end), since it changes the
# prefix's INF store and its per-program Windows version.
# Usage: wine_exe_test.sh <Penwick.exe> <x64|x86> <scripts/wine-run> <work dir>
set -euo pipefail
exe=$1 build=$2 wine_run=$3 work=$4
case $build in x64) pkgdir=X64 legacy=winxp64 ;; x86) pkgdir=X86 legacy=winxp ;; *) exit 2 ;; esac

mkdir -p "$work"
top=$(mktemp -d "$work/penwick-exe-test.XXXXXX")
export QN_WINEPREFIX=$top/prefix
cleanup() {
  WINEPREFIX=$QN_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  rm -rf "$top"
}
trap cleanup EXIT

fails=0
check() {  # check <description> <expected> <actual>
  if [ "$2" = "$3" ]; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected '$2', got '$3'"
    fails=$((fails + 1))
  fi
}

# Make the prefix once, and keep its server up for the whole test.
"$wine_run" cmd /c exit 0 >/dev/null 2>&1 || true
WINEPREFIX=$QN_WINEPREFIX wineserver -p 60 >/dev/null 2>&1 || true
C=$QN_WINEPREFIX/drive_c
INFDIR=$C/windows/inf
[ -d "$INFDIR" ] || { echo "FAIL no prefix"; exit 1; }

# inf <class> <version> [text after the DriverVer value]: a package INF text
# (CRLF lines).
inf() {
  {
    echo "; test package"
    echo "[Version]"
    echo "Signature=\"\$Windows NT\$\""
    echo "Class=PenwickTest$1"
    echo "ClassGuid={4D36E97D-E325-11CE-BFC1-08002BE10318}"
    echo "Provider=%Maker%"
    echo "DriverVer=06/21/2026,$2${3:-}"
    echo "CatalogFile=penwick$1.cat"
    echo
    echo "[Manufacturer]"
    echo "%Maker%=Maker, NTx86, NTamd64"
    echo
    echo "[Maker]"
    echo "%Dev%=Inst, USB\\VID_18D1&PID_D00D"
    echo "[Maker.NTx86]"
    echo "%Dev%=Inst, USB\\VID_18D1&PID_D00D"
    echo "[Maker.NTamd64]"
    echo "%Dev%=Inst, USB\\VID_18D1&PID_D00D"
    echo
    echo "[Inst]"
    echo
    echo "[Strings]"
    echo "Maker=\"Penwick Test\""
    echo "Dev=\"Penwick Test Device\""
  } | sed 's/$/\r/'
}

n=0
# scenario: fresh program folder drive_c/sN with the exe; prints its path.
scenario() {
  n=$((n + 1))
  rm -f "$INFDIR"/oem*.inf "$INFDIR"/penwick*.inf "$INFDIR"/penwick*.pnf "$INFDIR"/oem*.pnf
  dir=$C/s$n
  mkdir -p "$dir"
  cp "$exe" "$dir/Penwick.exe"
}
utf16() {  # the text as UTF-16 LE with its byte-order mark
  printf '\xff\xfe'
  iconv -f UTF-8 -t UTF-16LE
}
package() {  # package <name> <class> <version> [no-cat|utf16|"; comment"]
  mkdir -p "$dir/$pkgdir"
  case ${4:-} in
    utf16) inf "$2" "$3" | utf16 >"$dir/$pkgdir/$1.inf" ;;
    ";"*) inf "$2" "$3" " $4" >"$dir/$pkgdir/$1.inf" ;;
    *) inf "$2" "$3" >"$dir/$pkgdir/$1.inf" ;;
  esac
  [ "${4:-}" = no-cat ] || echo catalog >"$dir/$pkgdir/penwick$2.cat"
}
installed() {  # installed <name> <class> <version> [utf16]
  if [ "${4:-}" = utf16 ]; then inf "$2" "$3" | utf16 >"$INFDIR/$1.inf"; else inf "$2" "$3" >"$INFDIR/$1.inf"; fi
}
run() {  # run [args...]: exit code into rc, standard output into out
  set +e
  out=$("$wine_run" "$dir/Penwick.exe" "$@" 2>/dev/null)
  rc=$?
  set -e
}

# Empty package folder: 1, nothing printed, the command line changes nothing.
scenario
mkdir -p "$dir/$pkgdir"
run
check "empty package folder" 1 "$rc"
check "nothing printed" "" "$out"
run /quiet extra args
check "command line ignored" 1 "$rc"

# No package folder: -1; the x86 build has copied adb first.
scenario
mkdir -p "$dir/adb/sub"
echo new >"$dir/adb/penwick-adb.exe"
echo dll >"$dir/adb/PenwickAdbApi.dll"
echo deep >"$dir/adb/sub/penwick-deep.txt"
echo old >"$C/windows/penwick-adb.exe"
run
check "no package folder" 255 "$rc"
if [ "$build" = x86 ]; then
  check "adb file replaced in windows" new "$(cat "$C/windows/penwick-adb.exe")"
  check "every adb file copied" dll "$(cat "$C/windows/PenwickAdbApi.dll" 2>/dev/null)"
  check "adb subfolders not entered" no "$([ -e "$C/windows/penwick-deep.txt" ] && echo yes || echo no)"
else
  check "x64 copies no adb files" old "$(cat "$C/windows/penwick-adb.exe")"
fi
rm -f "$C/windows/penwick-adb.exe" "$C/windows/PenwickAdbApi.dll"

# Installed in a newer version: 3.
scenario
package penwick_usb A 2.0.0.0
installed oem1 A 2.0.0.1
installed other B 1.0  # no "oem" in the name: not an installed package
run
check "installed newer" 3 "$rc"

# Installed in an older version (field by field: 1.2.10 < 1.3.0): 2.
scenario
package penwick_usb A 1.3.0
installed oem1 A 1.2.10
installed oem2 B 9.0
run
check "installed older" 2 "$rc"

# Not installed at all: 1.
scenario
package penwick_usb A 1.0
installed oem1 B 1.0
run
check "not installed" 1 "$rc"

# UTF-16 LE INF files, package newer than its installed copy: 2.
scenario
package penwick_usb A 1.3.0 utf16
installed oem1 A 1.2.10 utf16
run
check "UTF-16: installed older" 2 "$rc"

# A comment after the package's DriverVer value, a newer version installed:
# skipped (3), not forced down over it.
scenario
package penwick_usb A 1.0 "; class driver"
installed oem1 A 2.0
run
check "comment after DriverVer: installed newer" 3 "$rc"

# The legacy branch, through the per-program Windows version.
key='HKCU\Software\Wine\AppDefaults\Penwick.exe'
"$wine_run" reg add "$key" /v Version /d "$legacy" /f >/dev/null 2>&1
scenario
package penwick_usb A 1.3.0
installed oem1 A 1.2.10
run
check "legacy: installed older" 1 "$rc"
copied=$(cmp -s "$dir/$pkgdir/penwick_usb.inf" "$INFDIR/penwick_usb.inf" && echo yes || echo no)
check "legacy: package INF copied into the INF store" yes "$copied"

scenario
package penwick_usb A 1.0
installed oem1 A 1.0.0.1
run
check "legacy: installed newer" 1 "$rc"
check "legacy: nothing copied" no "$([ -e "$INFDIR/penwick_usb.inf" ] && echo yes || echo no)"

scenario
package penwick_usb A 1.3.0 utf16
installed oem1 A 1.2.10 utf16
run
check "legacy: UTF-16 installed older" 1 "$rc"
copied=$(cmp -s "$dir/$pkgdir/penwick_usb.inf" "$INFDIR/penwick_usb.inf" && echo yes || echo no)
check "legacy: UTF-16 package INF copied into the INF store" yes "$copied"

scenario
package penwick_usb A 1.0 "; class driver"
installed oem1 A 2.0
run
check "legacy: comment after DriverVer, installed newer" 1 "$rc"
check "legacy: older package not copied" no "$([ -e "$INFDIR/penwick_usb.inf" ] && echo yes || echo no)"

scenario
package penwick_usb A 1.0 no-cat
run
check "legacy: copy refused (catalogue missing)" 252 "$rc"
"$wine_run" reg delete "$key" /f >/dev/null 2>&1 || true

if [ $fails -ne 0 ]; then
  echo "$fails check(s) failed"
  exit 1
fi
echo "all checks passed"
