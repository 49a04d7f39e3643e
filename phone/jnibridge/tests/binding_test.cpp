// native_Init / native_Fini without a JVM: the backend opened through the
// test root, the 17 lookups, the handle's life.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "BackendBinding.h"
#include "BackendLookups.h"
#include "CitEntryPoints.h"
#include "LogCapture.h"
#include "TestRoot.h"

namespace {

using standin::LogLine;

constexpr char kEnter[] = "[com_citjni--com_citjni_init] Enter the function!\n\n";

LogLine Cit(const std::string& text) { return {6, "CITJni", text}; }

bool Loaded(const char* path) {
  // RTLD_NOLOAD gives a handle just when the library is already loaded. That handle still counts
  // as a reference, so it is closed again; otherwise the check itself would keep the library in
  // memory.
  void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// The bound entries are process-wide globals, so each test begins and ends unbound.
class Binding : public testing::Test {
 protected:
  testkit::TestRoot root;
  testkit::LogCapture log;
  void SetUp() override {
    // UnbindBackend returns 1 after closing a handle and 0 when there is none, which ends the
    // loop. The final call logs, so the log is cleared afterwards.
    while (cit::UnbindBackend()) {
    }
    log.Clear();
  }
  void TearDown() override {
    while (cit::UnbindBackend()) {
    }
  }
  // The link must exist before BindBackend, which opens the fixed path inside the test root.
  void Use(const char* library) { root.Symlink(cit::kBackendPath, library); }
  std::string LibraryInRoot() const { return root.At(cit::kBackendPath); }
};

// The entries in lookup order.
std::vector<void*> BoundEntries() {
  using namespace android;
  // The order has to follow kLookups, since a test compares the two lists index by index. The
  // casts give function pointers of different types one common type.
  return {reinterpret_cast<void*>(SetBackLight),    reinterpret_cast<void*>(SetMusicLight),
          reinterpret_cast<void*>(SetKeyboardLight), reinterpret_cast<void*>(AdjustTP),
          reinterpret_cast<void*>(SetVibratorOn),   reinterpret_cast<void*>(SetVibratorOff),
          reinterpret_cast<void*>(AudioLoopTest),   reinterpret_cast<void*>(AudioLoopgsmTest),
          reinterpret_cast<void*>(MemoryDDRTest),   reinterpret_cast<void*>(GetNandMaker),
          reinterpret_cast<void*>(SetFlashLight),   reinterpret_cast<void*>(SetBatteryLight),
          reinterpret_cast<void*>(onOpenWifi),      reinterpret_cast<void*>(onSendWifi),
          reinterpret_cast<void*>(onReceiveWifi),   reinterpret_cast<void*>(onUpdateWifi),
          reinterpret_cast<void*>(onCloseWifi)};
}

}  // namespace

TEST_F(Binding, FullBackendBindsAllSeventeen) {
  Use(FAKE_BACKEND_PATH);
  EXPECT_EQ(cit::BindBackend(), 1);
  // A complete bind logs the entry line and nothing more.
  EXPECT_EQ(log.Lines(), std::vector<LogLine>{Cit(kEnter)});
  for (void* e : BoundEntries()) EXPECT_NE(e, nullptr);
  // This entry is not among the 17 lookups, so it stays null even when the backend exports each
  // name the bridge asks for.
  EXPECT_EQ(android::AudioLoopInit, nullptr);
}

TEST_F(Binding, RealBackendMissesExactlyItsAbsentNamesInOrder) {
  Use(VARNOC_PATH);
  // A 0 does not mean that nothing was bound: the library is open and the names it exports are
  // usable, but at least one lookup failed.
  EXPECT_EQ(cit::BindBackend(), 0);
  std::vector<bool> absent;
  EXPECT_EQ(log.Texts(), RealBackendInitLines(LibraryInRoot(), &absent));
  auto entries = BoundEntries();
  // The loop indexes both lists, so a difference in length has to stop the test here.
  ASSERT_EQ(absent.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i] == nullptr, absent[i]) << kLookups[i].name;
    // The backend is complete: only the names it never exports are missed.
    EXPECT_EQ(absent[i], kLookups[i].neverExported) << kLookups[i].name;
  }
}

TEST_F(Binding, RealBackendLightsTheBacklightThroughItsEntry) {
  Use(VARNOC_PATH);
  // The two nodes stand in for the device's files, so the values the backend writes can be read
  // back.
  root.MakeNode("/sys/class/leds/lcd-backlight/brightness");
  root.MakeNode("/sys/devices/virtual/graphics/fb0/blank");
  // The result is not checked because it is 0 with this backend even though the backlight entry
  // gets bound.
  cit::BindBackend();
  ASSERT_NE(android::SetBackLight, nullptr);
  EXPECT_EQ(android::SetBackLight(5), 0);
  EXPECT_EQ(root.Read("/sys/class/leds/lcd-backlight/brightness"), "5");
  EXPECT_EQ(root.Read("/sys/devices/virtual/graphics/fb0/blank"), "0");
}

// While a library is open under the fixed path the loader hands it out
// again, so a failed open is shown with a second root that lacks it.
TEST_F(Binding, FailedOpenLogsTwoLinesAndKeepsTheLibraryInUse) {
  Use(VARNOC_PATH);
  ASSERT_EQ(cit::BindBackend(), 0);
  // Kept to show that the failed open leaves the very same pointer in place.
  android::IntStep before = android::SetBackLight;
  ASSERT_NE(before, nullptr);
  {
    // While this second root lives, the fixed path resolves inside it, where there is no library.
    testkit::TestRoot empty;
    log.Clear();
    EXPECT_EQ(cit::BindBackend(), 0);
    std::vector<LogLine> want = {
        Cit(kEnter),
        Cit("[com_citjni--com_citjni_init] the error = " + empty.At(cit::kBackendPath) +
            ": cannot open shared object file: No such file or directory\n\n"),
        Cit("[com_citjni--com_citjni_init] Could not open /system/lib/libvarnoc.so !\n")};
    EXPECT_EQ(log.Lines(), want);
    // The library in use stays open, so its entries still work.
    EXPECT_EQ(android::SetBackLight, before);
    EXPECT_TRUE(Loaded(VARNOC_PATH));
    // The nodes are made in the second root because the backend's paths now resolve there; reading
    // "9" back proves the old entry still runs.
    empty.MakeNode("/sys/class/leds/lcd-backlight/brightness");
    empty.MakeNode("/sys/devices/virtual/graphics/fb0/blank");
    EXPECT_EQ(android::SetBackLight(9), 0);
    EXPECT_EQ(empty.Read("/sys/class/leds/lcd-backlight/brightness"), "9");
  }
  // One unbind must be enough to unload the library, which shows that the failed attempt added no
  // handle.
  EXPECT_EQ(cit::UnbindBackend(), 1);
  EXPECT_FALSE(Loaded(VARNOC_PATH));
}

TEST_F(Binding, SecondInitKeepsNoExtraHandle) {
  Use(VARNOC_PATH);
  root.MakeNode("/sys/class/leds/keyboard-backlight/brightness");
  // Each successful open adds a reference in the loader. If the second bind kept both handles, the
  // single unbind below would leave the library loaded and the last check would fail.
  cit::BindBackend();
  cit::BindBackend();
  ASSERT_NE(android::SetKeyboardLight, nullptr);
  EXPECT_EQ(android::SetKeyboardLight(3), 0);  // still bound into a loaded library
  EXPECT_EQ(root.Read("/sys/class/leds/keyboard-backlight/brightness"), "3");
  EXPECT_EQ(cit::UnbindBackend(), 1);
  EXPECT_FALSE(Loaded(VARNOC_PATH));
}

TEST_F(Binding, FiniClearsAllTwentyAndSecondFiniOnlyLogs) {
  Use(FAKE_BACKEND_PATH);
  cit::BindBackend();
  // Just an address that is not null; the entries pointing at it must not be called.
  int dummy = 0;
  // Binding does not set these three, so they are filled by hand; otherwise finding them null
  // after the unbind would prove nothing.
  android::AudioLoopInit = reinterpret_cast<android::VoidStep>(&dummy);
  android::AudioLoopFini = reinterpret_cast<android::VoidStep>(&dummy);
  android::GetFlashLightTemp = reinterpret_cast<android::VoidStep>(&dummy);
  log.Clear();
  EXPECT_EQ(cit::UnbindBackend(), 1);
  for (void* e : BoundEntries()) EXPECT_EQ(e, nullptr);
  EXPECT_EQ(android::AudioLoopInit, nullptr);
  EXPECT_EQ(android::AudioLoopFini, nullptr);
  EXPECT_EQ(android::GetFlashLightTemp, nullptr);
  // The unbind that closes a handle is silent; the line below comes from the one that finds
  // nothing to close.
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(cit::UnbindBackend(), 0);
  EXPECT_EQ(log.Lines(), std::vector<LogLine>{Cit("[com_citjni--com_citjni_Fini] the ac is null!\n")});
}
