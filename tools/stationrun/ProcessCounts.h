// What one process holds, counted from outside by queries of that process
// alone. The system-wide handle list is never asked for: Wine 8's
// wineserver crashes now and then while it builds that list, and takes the
// measured station down with it.
#pragma once

#include <windows.h>

struct ProcessCounts {
  unsigned long handles = 0;
  unsigned long threads = 0;
  unsigned long gdi = 0;
  // Device contexts, counted apart where the GDI table is read (Wine): Wine
  // keeps released DCs, each with a bitmap and a region, for reuse, as many
  // as were in use at once, so they are left out of `gdi` there.
  unsigned long dcs = 0;
  bool dcsApart = false;
  // USER objects where the system counts them per process; else (Wine)
  // the process's windows, the USER objects it makes and could leave.
  unsigned long user = 0;
  bool userIsWindows = false;
};

// False when the process cannot be opened or a figure cannot be had.
bool CountProcess(DWORD pid, ProcessCounts* out);
