#include "ProcessCounts.h"

#include <winternl.h>
#include <tlhelp32.h>

#include <cstdint>
#include <vector>

static_assert(sizeof(void*) == 8, "the PEB and GDI table layouts below are the 64-bit ones");

namespace {

// Wine answers "0 handles" for any process; a live process has some.
unsigned long HandlesByDuplication(HANDLE process) {
  // Handle tables fill from the lowest free entry, so a long run of unused
  // values means the end of the table.
  constexpr unsigned kEndGap = 4096;
  unsigned long n = 0;
  unsigned gap = 0;
  for (uintptr_t value = 4; gap < kEndGap; value += 4) {
    HANDLE copy = nullptr;
    if (DuplicateHandle(process, reinterpret_cast<HANDLE>(value), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS)) {
      CloseHandle(copy);
      ++n;
      gap = 0;
    } else {
      ++gap;
    }
  }
  return n;
}

bool CountHandles(HANDLE process, unsigned long* handles) {
  DWORD n = 0;
  if (!GetProcessHandleCount(process, &n)) return false;
  *handles = n ? n : HandlesByDuplication(process);
  return *handles != 0;
}

bool CountThreads(DWORD pid, unsigned long* threads) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  THREADENTRY32 t = {};
  t.dwSize = sizeof t;
  *threads = 0;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
    if (t.th32OwnerProcessID == pid) ++*threads;
  CloseHandle(snap);
  return *threads != 0;
}

// One entry of a process's GDI handle table, which its PEB points to.
struct GdiEntry {
  uint64_t object;
  uint32_t owner;
  uint16_t unique;
  uint8_t type;  // 0: a free entry
  uint8_t flags;
  uint64_t user;
};
static_assert(sizeof(GdiEntry) == 24, "GDI handle table entry");
constexpr size_t kGdiEntries = 0x10000;
constexpr size_t kPebGdiTable = 0xF8;

constexpr uint8_t kTypeDc = 0x01, kTypeRegion = 0x04, kTypeBitmap = 0x05;

// Wine keeps a table per process, so every used entry is the process's.
// The DCs and, up to their number, the regions and bitmaps they hold are
// counted apart.
bool GdiFromTable(HANDLE process, ProcessCounts* out) {
  PROCESS_BASIC_INFORMATION basic = {};
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) return false;
  uint64_t table = 0;
  SIZE_T got = 0;
  if (!ReadProcessMemory(process, static_cast<char*>(static_cast<void*>(basic.PebBaseAddress)) + kPebGdiTable,
                         &table, sizeof table, &got) ||
      !table)
    return false;
  std::vector<GdiEntry> entries(kGdiEntries);
  if (!ReadProcessMemory(process, reinterpret_cast<void*>(static_cast<uintptr_t>(table)), entries.data(),
                         entries.size() * sizeof(GdiEntry), &got))
    return false;
  unsigned long dcs = 0, regions = 0, bitmaps = 0, others = 0;
  for (const GdiEntry& e : entries) {
    if (!e.type) continue;
    if (e.type == kTypeDc) {
      ++dcs;
    } else if (e.type == kTypeRegion) {
      ++regions;
    } else if (e.type == kTypeBitmap) {
      ++bitmaps;
    } else {
      ++others;
    }
  }
  out->dcs = dcs;
  out->dcsApart = true;
  out->gdi = others + (regions > dcs ? regions - dcs : 0) + (bitmaps > dcs ? bitmaps - dcs : 0);
  return dcs + regions + bitmaps + others != 0;
}

struct WindowCount {
  DWORD pid;
  unsigned long n;
};

BOOL CALLBACK CountChild(HWND, LPARAM p) {
  ++reinterpret_cast<WindowCount*>(p)->n;
  return TRUE;
}

BOOL CALLBACK CountTop(HWND w, LPARAM p) {
  WindowCount* c = reinterpret_cast<WindowCount*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner == c->pid) {
    ++c->n;
    EnumChildWindows(w, CountChild, p);  // every descendant
  }
  return TRUE;
}

unsigned long CountWindows(DWORD pid) {
  WindowCount c{pid, 0};
  EnumWindows(CountTop, reinterpret_cast<LPARAM>(&c));
  // Message-only windows are not top-level windows of the desktop.
  for (HWND w = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr))
    CountTop(w, reinterpret_cast<LPARAM>(&c));
  return c.n;
}

bool CountGui(HANDLE process, DWORD pid, ProcessCounts* out) {
  SetLastError(0);
  const DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
  if (gdi || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) {
    out->gdi = gdi;
    out->user = GetGuiResources(process, GR_USEROBJECTS);
    out->userIsWindows = false;
    return gdi != 0;
  }
  out->user = CountWindows(pid);
  out->userIsWindows = true;
  return GdiFromTable(process, out) && out->user != 0;
}

}  // namespace

bool CountProcess(DWORD pid, ProcessCounts* out) {
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | PROCESS_DUP_HANDLE, FALSE, pid);
  if (!process) return false;
  const bool ok = CountHandles(process, &out->handles) && CountThreads(pid, &out->threads) &&
                  CountGui(process, pid, out);
  CloseHandle(process);
  return ok;
}
