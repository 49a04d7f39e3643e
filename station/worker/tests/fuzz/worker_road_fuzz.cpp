// The worker's whole road against an honest phone with injected faults,
// with the MES off or on (a one-shot HTTP MES on 127.0.0.1 that accepts or
// refuses each request, the IMEI from the phone or the scanner).
// Input: option bytes, fault entries (command number, kind), then the image:
// made as a chunk image from three parameters, or taken as it stands.
// Properties:
// - SUCCESS only when the phone holds the image byte for byte, and, with the
//   MES on, the MES accepted START for the unit's ID (prefix and a 15-digit
//   IMEI) and then COMPLETE;
// - with no fault, a tiling image, a memory report that needs no question (or
//   a Yes) and an MES that accepts, the phone ends SUCCESS;
// - the worker sends only the road's commands and never more data than the
//   phone asked for; it ends in SUCCESS or FAIL, and its cell says which.
#include "ChunkImage.h"
#include "Diagnostics.h"
#include "FlashWorker.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "LoopbackServer.h"
#include "MesConfig.h"
#include "PortCells.h"
#include "PortSlots.h"
#include "ScannedImei.h"
#include "StationMessages.h"
#include "WorkerHarness.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace station;
using workerfuzz::Fault;

namespace {

const char* const kImeis[] = {"860000000000001", "86000000000001", "8600000000000012", "86000000000000a", ""};
const char* const kMemories[] = {"4+6", "4+4", ""};

// The MES: the verdicts it gives, and the requests it got.
struct Mes {
  std::mutex lock;
  bool acceptStart = true;
  bool acceptComplete = true;
  std::vector<std::string> kinds;  // "START" or "COMPLETE", in order
  std::vector<std::string> ids;
};
Mes g_mes;

std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const size_t a = text.find(open);
  if (a == std::string::npos) return "";
  const size_t b = text.find(close, a + open.size());
  return b == std::string::npos ? "" : text.substr(a + open.size(), b - a - open.size());
}

void ServeMes(int socket) {
  const std::string request = fuzzsupport::ReceiveHttpRequest(socket);
  bool accept;
  {
    std::lock_guard<std::mutex> hold(g_mes.lock);
    const bool start = request.find("<START>") != std::string::npos;
    g_mes.kinds.push_back(start ? "START" : "COMPLETE");
    g_mes.ids.push_back(Between(request, "<ID>", "</ID>"));
    accept = start ? g_mes.acceptStart : g_mes.acceptComplete;
  }
  const std::string body =
      accept ? "<DATE_TIME>2012-01-01 08:00:00</DATE_TIME>" : "<SFDM_ERROR><MESSAGE>refused</MESSAGE></SFDM_ERROR>";
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  fuzzsupport::SendAll(socket, reply.data(), reply.size());
  fuzzsupport::FinishAndDrain(socket);
}

// Stands in for the window: hands the scanned IMEI over as its WM_USER+23
// handler does; the rest needs no answer.
class WindowStandIn : public MessageSink {
 public:
  LRESULT Send(UINT message, WPARAM, LPARAM lParam) override {
    if (message == WM_CLEAR_IMEI) {
      if (lParam)
        ScannedImeiTake(reinterpret_cast<char*>(lParam), kWorkerImeiSize);
      else
        ScannedImeiClear();
    }
    return 0;
  }
  bool Post(UINT, WPARAM, LPARAM) override { return true; }
};

WindowStandIn g_window;
workerfuzz::HonestPhone g_phone;
std::unique_ptr<fuzzsupport::LoopbackServer> g_server;
int g_answer = IDYES;
bool g_asked = false;

bool IsImei(const std::string& s) {
  if (s.size() != 15) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool RoadCommand(const std::string& c) {
  return c == "getvar:imei" || c == "oem device-info" || c == "erase:all" || c == "flash:raw" ||
         (c.rfind("download:", 0) == 0 && c.size() == 17);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workerfuzz::OpenPhoneSlot();
  SetMessageSink(&g_window);
  SetMessageBoxHook([](const std::string&, const std::string&, UINT type) {
    if ((type & 0xF) != MB_YESNO) return IDOK;
    g_asked = true;
    return g_answer;
  });
  g_server.reset(new fuzzsupport::LoopbackServer(ServeMes));
  char message[1024];
  const std::string url = "http://" + g_server->address() + "/mes";
  if (!CopyMesUrls(url.c_str(), "", message)) std::abort();
  g_mesConfig.prefix = "QN-";
  g_mesConfig.parSITE = "1000";
  g_mesConfig.parRESOURCE = "FLASH01";
  g_mesConfig.parOPERATION = "FLASH";
  g_mesConfig.parUSER = "line";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzInput in(data, size);
  const uint8_t options = in.U8();
  MesOn = options & 1;
  g_mesConfig.IsScan = options & 2;
  g_answer = options & 4 ? IDNO : IDYES;
  const std::string memory = kMemories[(options >> 3) % 3];
  const std::string imei = kImeis[(options >> 5) % 5];
  const uint8_t verdicts = in.U8();
  {
    std::lock_guard<std::mutex> hold(g_mes.lock);
    g_mes.acceptStart = !(verdicts & 1);
    g_mes.acceptComplete = !(verdicts & 2);
  }
  const uint8_t failWrite = in.U8();
  std::map<int, Fault> faults;
  for (uint8_t n = in.U8() % 4; n > 0; --n) {
    const int at = in.U8() % 64;
    faults[at] = static_cast<Fault>(in.U8() % workerfuzz::kFaultKinds);
  }
  std::vector<unsigned char> image;
  if (in.Bool()) {
    const std::string rest = in.Rest();
    image.assign(rest.begin(), rest.end());
  } else {
    const uint32_t total = in.U16() % 2100;
    const uint32_t chunk = 1 + in.U16() % 600;
    if (total >= 20) image = chunkimage::MakeChunkImage(total, chunk, in.U8());
  }
  const bool tiles = chunkimage::ParseChunkImage(image.data(), image.size(), nullptr);

  PackageContents& package = StationPackage();
  package = PackageContents{};
  package.imageData = image.empty() ? nullptr : image.data();
  package.imageSize = static_cast<uint32_t>(image.size());
  package.imageTotal = image.size();
  ScannedImeiSet(imei.c_str());
  g_phone.Reset(g_mesConfig.IsScan ? "860000000000009" : imei, memory, faults);
  fakeadb::Interface& usb = fakeadb::State().interfaces[0];
  usb.failWriteAt = failWrite < 64 ? failWrite : -1;
  g_asked = false;

  CellFill(0, 1);
  MarkSlotWorkerStarted(0);
  FlashWorker(nullptr);  // slot 0
  g_server->WaitIdle();
  FUZZ_CHECK(!IsSlotWorkerRunning(0), "the worker marks its end");
  const int32_t state = CellState(0);
  CellReset(0);

  std::vector<std::string> kinds, ids;
  {
    std::lock_guard<std::mutex> hold(g_mes.lock);
    kinds.swap(g_mes.kinds);
    ids.swap(g_mes.ids);
  }
  // The scanner field holds at most 15 characters; the phone's reply is taken whole.
  const std::string unit = g_mesConfig.IsScan ? imei.substr(0, kScannedImeiMax) : imei;
  const std::string id = "QN-" + unit;
  FUZZ_CHECK(state == kCellSuccess || state == kCellFail, "the worker ends in SUCCESS or FAIL");
  for (const std::string& c : g_phone.Commands()) FUZZ_CHECK(RoadCommand(c), "the worker sends only the road's commands");
  FUZZ_CHECK(g_phone.Surplus() == 0, "never more data than the phone asked for");
  FUZZ_CHECK(!g_asked || memory.empty(), "the question only when the phone reports no memory");
  if (!MesOn) FUZZ_CHECK(kinds.empty(), "no MES request with the MES off");
  if (MesOn && !IsImei(unit)) FUZZ_CHECK(kinds.empty(), "no MES request without a 15-digit IMEI");
  for (const std::string& got : ids) FUZZ_CHECK(got == id, "the MES gets the prefix and the IMEI as the ID");
  if (!kinds.empty()) FUZZ_CHECK(kinds[0] == "START", "START comes first");
  if (kinds.size() > 1) FUZZ_CHECK(g_phone.Holds() == std::string(image.begin(), image.end()),
                                   "COMPLETE only for a phone that holds the image");

  if (state == kCellSuccess) {
    FUZZ_CHECK(g_phone.Holds() == std::string(image.begin(), image.end()),
               "SUCCESS only when the phone holds the image byte for byte");
    if (MesOn)
      FUZZ_CHECK(kinds == std::vector<std::string>({"START", "COMPLETE"}) && g_mes.acceptStart && g_mes.acceptComplete,
                 "SUCCESS with the MES on only after START and COMPLETE were accepted");
  }
  const bool writeFault = usb.failWriteAt >= 0 && usb.writePieces.size() > static_cast<size_t>(usb.failWriteAt);
  const bool clean = !g_phone.AnyFaultFired() && !writeFault && tiles &&
                     (memory == "4+6" || (memory.empty() && g_answer == IDYES)) &&
                     (!MesOn || (IsImei(unit) && g_mes.acceptStart && g_mes.acceptComplete));
  if (clean) FUZZ_CHECK(state == kCellSuccess, "a phone without faults and an image that tiles ends SUCCESS");

  // What the input allocated goes with it, for the fuzzer's leak check.
  g_phone.Release();
  workerfuzz::TakeDebugLines();
  std::lock_guard<std::mutex> hold(g_mes.lock);
  std::vector<std::string>().swap(g_mes.kinds);
  std::vector<std::string>().swap(g_mes.ids);
  return 0;
}
