/*
 * Carries out the platform interface with the Windows calls themselves and turns their results
 * into the core's own: false or null for a failure, or an error number that is never 0. Files are
 * handed out as WindowsFile objects that own their handle. The newdev.dll calls share two members
 * and depend on order: load, look up, install, free.
 */
#include "WindowsPlatform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// clang-format off
#include <setupapi.h>
#include <newdev.h>
// clang-format on

namespace penwick {

// The core writes these values out without windows.h; a difference stops the build here.
static_assert(sizeof(wchar_t) == 2, "Windows wide characters");
static_assert(kMaxPath == MAX_PATH, "path buffers");
static_assert(kErrorFileExists == ERROR_FILE_EXISTS, "error code");
static_assert(kErrorGenFailure == ERROR_GEN_FAILURE, "error code");
static_assert(kErrorNoSuchDevinst == static_cast<uint32_t>(ERROR_NO_SUCH_DEVINST), "error code");
static_assert(kErrorNoMoreItems == ERROR_NO_MORE_ITEMS, "error code");
// Five 4-byte fields and 128 characters of 2 bytes: 20 + 256 = 276.
static_assert(sizeof(OSVERSIONINFOW) == 276, "version record");

namespace {

using DiInstallDriverFn = BOOL(WINAPI*)(HWND, PCWSTR, DWORD, PBOOL);

// The error of a failed call; never 0, so a failure cannot pass as success.
uint32_t LastError() {
  // Must directly follow the failed call, as a further system call may overwrite the thread's
  // error code.
  const DWORD e = GetLastError();
  return e != ERROR_SUCCESS ? static_cast<uint32_t>(e) : kErrorGenFailure;
}

// Owns the handle, which must be valid. Copying is off because two owners would close it twice.
class WindowsFile : public ByteSource {
 public:
  explicit WindowsFile(HANDLE h) : h_(h) {}
  ~WindowsFile() override { CloseHandle(h_); }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  int64_t Read(unsigned char* buffer, size_t size) override {
    DWORD got = 0;
    // ReadFile takes a 32-bit count, so a larger request is cut; the caller sees a short count and
    // can read on.
    const DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!ReadFile(h_, buffer, want, &got, nullptr)) return -1;
    return static_cast<int64_t>(got);
  }

  bool Rewind() override {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    return SetFilePointerEx(h_, zero, nullptr, FILE_BEGIN) != 0;
  }

 private:
  HANDLE h_;
};

}  // namespace

WindowsPlatform::~WindowsPlatform() { FreeNewdev(); }

uint32_t WindowsPlatform::ModulePath(CString& path) {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  // The length comes from the call, so no terminator is needed. A cut path returns MAX_PATH and a
  // failure 0, which leaves the path empty.
  path.assign(buffer, n < MAX_PATH ? n : MAX_PATH);
  return static_cast<uint32_t>(n);
}

bool WindowsPlatform::ListFolder(const CString& pattern, std::vector<FolderEntry>& entries) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  // FindFirstFileW has already filled in the first entry, so it is stored before the next one is
  // fetched.
  do {
    FolderEntry e;
    e.name = data.cFileName;
    e.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entries.push_back(std::move(e));
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return true;
}

std::unique_ptr<ByteSource> WindowsPlatform::OpenForReading(const CString& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  return std::make_unique<WindowsFile>(h);
}

bool WindowsPlatform::CopyFileOver(const CString& from, const CString& to) {
  return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

uint32_t WindowsPlatform::WindowsMajorVersion() {
  OSVERSIONINFOW info;
  ZeroMemory(&info, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  // Without a matching manifest newer Windows versions report 6.2, which is still above the legacy
  // limit of 5.
  GetVersionExW(&info);  // on failure the major version stays 0
  return static_cast<uint32_t>(info.dwMajorVersion);
}

uint32_t WindowsPlatform::CopyOemInf(const CString& infPath) {
  wchar_t destination[MAX_PATH];
  // With SP_COPY_NOOVERWRITE a present copy fails as ERROR_FILE_EXISTS, which InstallLegacy does
  // not count as a refusal.
  if (SetupCopyOEMInfW(infPath.c_str(), nullptr, SPOST_PATH, SP_COPY_NOOVERWRITE, destination, MAX_PATH, nullptr,
                       nullptr))
    return kErrorSuccess;
  return LastError();
}

uint32_t WindowsPlatform::UpdateDeviceDriver(const CString& hardwareId, const CString& infPath) {
  if (UpdateDriverForPlugAndPlayDevicesW(nullptr, hardwareId.c_str(), infPath.c_str(), 0, nullptr))
    return kErrorSuccess;
  return LastError();
}

bool WindowsPlatform::LoadNewdev() {
  // A repeated call keeps the handle it has, so that one FreeLibrary balances the load.
  if (!newdev_) newdev_ = LoadLibraryW(L"newdev.dll");
  return newdev_ != nullptr;
}

bool WindowsPlatform::FindDiInstallDriver() {
  if (!newdev_) return false;
  // Looked up by name so that the program also starts on a Windows whose newdev.dll lacks the
  // function.
  FARPROC proc = GetProcAddress(static_cast<HMODULE>(newdev_), "DiInstallDriverW");
  diInstallDriver_ = reinterpret_cast<void*>(proc);
  return diInstallDriver_ != nullptr;
}

void WindowsPlatform::FreeNewdev() {
  // The pointer leads into the library and must go with it; InstallDriverPackage then fails
  // instead of calling unloaded code. Repeated calls do nothing more, so the destructor may follow
  // an earlier release.
  diInstallDriver_ = nullptr;
  if (newdev_) FreeLibrary(static_cast<HMODULE>(newdev_));
  newdev_ = nullptr;
}

uint32_t WindowsPlatform::InstallDriverPackage(const CString& infPath) {
  if (!diInstallDriver_) return kErrorGenFailure;
  const auto install = reinterpret_cast<DiInstallDriverFn>(diInstallDriver_);
  if (install(nullptr, infPath.c_str(), DIIRFLAG_FORCE_INF, nullptr)) return kErrorSuccess;
  return LastError();
}

}  // namespace penwick
