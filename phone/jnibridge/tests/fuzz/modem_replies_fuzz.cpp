// The bridge's reading of the modem's replies on the AT channel (a
// pseudo-terminal): the software version, through the native method and a
// JNI environment of our own that keeps the string it is asked to make,
// and the USB switch exchanges. The first byte picks the method, the rest
// is the modem's reply. The same bytes are also left waiting in the
// channel before each command, as a late answer to an earlier one would
// be. Property: the version string is the reply's bytes up to its first
// zero byte and at most 512 of them, one character per byte, and nothing
// of what was waiting; a USB switch, whose one read comes before any
// answer, logs the count -1 and 31 empty byte lines, writes its switch
// file once, and the modem receives exactly its command; the channel is
// closed afterwards.
#include <fcntl.h>
#include <jni.h>
#include <standin/LogRecorder.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ModemMethods.h"
#include "NativeMethods.h"
#include "PtyModem.h"
#include "SeamTrace.h"
#include "TestRoot.h"

namespace {

constexpr size_t kReplyMax = 3000;  // well inside the terminal's queue
constexpr char kSwitchOn[] = "echo 1 > /sys/bus/platform/devices/modem_ipc_sp.0/usb_switch";
constexpr char kSwitchOff[] = "echo 0 > /sys/bus/platform/devices/modem_ipc_sp.0/usb_switch";

testkit::TestRoot* g_root;
testkit::PtyModem* g_modem;
testkit::SeamTrace* g_trace;
std::string g_reply;            // what the modem answers at the version's wait
std::u16string g_made;          // the string the bridge asked the JVM for
int g_stringsMade = 0;
int g_jstringTag;

jstring JNICALL KeepString(JNIEnv*, const jchar* chars, jsize length) {
  g_made.assign(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length));
  ++g_stringsMade;
  return reinterpret_cast<jstring>(&g_jstringTag);
}

void Check(bool ok, const char* property) {
  if (ok) return;
  fprintf(stderr, "property broken: %s\n", property);
  abort();
}

int LowestFreeFd() {
  int fd = dup(0);
  close(fd);
  return fd;
}

void CheckVersion(const std::string& reply) {
  JNINativeInterface_ table;
  memset(&table, 0, sizeof table);
  table.NewString = KeepString;
  JNIEnv env;
  env.functions = &table;
  g_reply = reply;
  g_stringsMade = 0;
  if (!reply.empty()) g_modem->Reply(reply);  // waiting from before
  const jstring made = cit::native_getsprscmversion(&env, nullptr);
  Check(made == reinterpret_cast<jstring>(&g_jstringTag) && g_stringsMade == 1, "one string is made and returned");
  std::string want = reply.substr(0, 512);
  want = want.substr(0, want.find('\0'));
  std::u16string chars;
  for (unsigned char c : want) chars += static_cast<char16_t>(c);
  Check(g_made == chars,
        "the version is its own reply up to its first zero byte, at most 512 bytes, a character a byte");
  Check(g_modem->Take(9) == "AT+CGMR\r\n", "the modem receives the version query");
}

void CheckUsb(bool toModem, const std::string& reply) {
  if (!reply.empty()) g_modem->Reply(reply);  // waiting from before
  g_trace->Clear();
  modem::UsbChange(toModem ? 1 : 0);
  const std::string side = toModem ? "tomodem" : "toap";
  std::vector<std::string> want = {"com_merrow_usbchange ENTER"};
  if (toModem) want.push_back("com_merrow_usbchange");
  want.push_back("yyyyy com_merrow_" + side + " ret=-1");
  for (size_t i = 0; i < 31; ++i) want.push_back("yyyyy com_merrow_" + side + " ");
  std::vector<std::string> got;
  for (const auto& l : standin::TakeLogLines()) {
    Check(l.priority == 6 && l.tag == "CITJni", "the lines go to the bridge's log");
    got.push_back(l.text);
  }
  Check(got == want, "the switch logs no count and no bytes of what was waiting");
  const std::string command = toModem ? "AT+SUSB=1\r\n" : "AT+SUSB=0\r\n";
  Check(g_trace->Commands() == std::vector<std::string>{toModem ? kSwitchOn : kSwitchOff},
        "the switch file is written once");
  Check(g_modem->Take(command.size()) == command, "the modem receives exactly the switch command");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_root = new testkit::TestRoot;
  atexit([] { delete g_root; });
  g_modem = new testkit::PtyModem;
  g_modem->LinkAt(*g_root, modem::kAtChannel);
  g_trace = new testkit::SeamTrace;
  g_trace->OnSleep([](unsigned long long) {
    if (!g_reply.empty()) g_modem->Reply(g_reply);
  });
  standin::StartLogRecording();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string reply(reinterpret_cast<const char*>(data) + 1, std::min(size - 1, kReplyMax));
  g_modem->Discard();
  const int freeFd = LowestFreeFd();
  switch (data[0] % 3) {
    case 0: CheckVersion(reply); break;
    case 1: CheckUsb(true, reply); break;
    default: CheckUsb(false, reply); break;
  }
  standin::TakeLogLines();
  Check(LowestFreeFd() == freeFd, "the channel is closed afterwards");
  return 0;
}
