# Shared checks of a Windows exe's PE header and imports, sourced by the
# programs' exe header tests. Each check prints "ok" or "FAIL" and counts
# the failures; header_verdict ends with the result.
# header_load <exe> <x64|x86> <objdump> <newer-imports>
header_load() {
  exe=$1 objdump=$3 newer_imports=$4
  case $2 in x64) minor=2 ;; x86) minor=1 ;; *) exit 2 ;; esac
  dump=$("$objdump" -p "$exe")
  fails=0
}
fail() { echo "FAIL $1"; fails=$((fails + 1)); }
expect() {  # expect <description> <extended regex on the header dump>
  if grep -Eq "$2" <<<"$dump"; then echo "ok   $1"; else fail "$1"; fi
}
expect_not() {
  if grep -Eq "$2" <<<"$dump"; then fail "$1"; else echo "ok   $1"; fi
}
# The lowest Windows of the build (5.2 x64, 5.1 x86) in both version fields.
expect_lowest_windows() {
  expect "subsystem version 5" '^MajorSubsystemVersion[[:space:]]+5$'
  expect "subsystem minor $minor" "^MinorSubsystemVersion[[:space:]]+$minor\$"
  expect "OS version 5" '^MajorOSystemVersion[[:space:]]+5$'
  expect "OS minor $minor" "^MinorOSystemVersion[[:space:]]+$minor\$"
}
expect_no_newer_imports() {
  local newer
  if newer=$("$newer_imports" "$objdump" "$exe" "5.$minor"); then
    echo "ok   no import newer than Windows 5.$minor"
  else
    fail "imports newer than Windows 5.$minor:"
    sed 's/^/       /' <<<"$newer"
  fi
}
header_verdict() { [ "$fails" -eq 0 ]; }
