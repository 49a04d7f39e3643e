// Imports two Vista calls of kernel32, for the import check's own test.
#include <windows.h>

int main() {
  SRWLOCK lock = SRWLOCK_INIT;
  AcquireSRWLockExclusive(&lock);
  ReleaseSRWLockExclusive(&lock);
  return 0;
}
