// The key and headset-key readers over any stream of input records: the
// device is a file of the input's bytes, read record by record (a short
// last record as the kernel never sends it, but a reader must survive).
// Property: the key code stored is the one the readers' rules give:
// press and release of one code store it; the two-code key (0x210, then
// 0x2fe) stores 0x2fe only with the matching second pair; any other
// sequence stores nothing; a missing device or a read that ends the
// stream too early stores 0; the headset reader stores the first record's
// code. No descriptor is left open.
//
// Input: one byte (bit 0: headset reader, bit 1: no device), then the
// device's bytes.
#include <linux/input.h>
#include <stddef.h>
#include <string.h>

#include <cstdint>
#include <string>

#include "../Varnoc.h"
#include "FuzzKit.h"

namespace {

constexpr size_t kRecord = sizeof(input_event);

// The stream as the readers read it: one record per read, the last one
// possibly short, then reads of 0 bytes.
struct Stream {
  std::string bytes;
  size_t at = 0;
  // The read's count; the record's code as far as the read filled it.
  long Next(int* code) {
    input_event ev;
    memset(&ev, 0, sizeof ev);
    const size_t n = std::min(kRecord, bytes.size() - at);
    memcpy(&ev, bytes.data() + at, n);
    at += n;
    *code = ev.code;
    return static_cast<long>(n);
  }
};

int KeyReaderStores(Stream s) {
  int code = 0;
  const long n1 = s.Next(&code);
  if (n1 <= 0) return 0;
  const int press = n1 == static_cast<long>(kRecord) ? code : -1;
  if (s.Next(&code) <= 0 || s.Next(&code) <= 0) return 0;
  const int release = code;
  if (press == release) return release;
  if (press == 0x210 && release == 0x2fe) {
    int fourth = 0;
    if (s.Next(&fourth) <= 0 || s.Next(&code) <= 0) return 0;
    if (fourth == 0x2fe && code == 0x210) return 0x2fe;
  }
  return -1;
}

int HeadsetReaderStores(Stream s) {
  int code = 0;
  return s.Next(&code) > 0 ? code : 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzkit::Start(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t how = size > 0 ? data[0] : 0;
  const bool headset = how & 1;
  const bool noDevice = how & 2;
  const char* path = headset ? "/dev/input/event6" : "/dev/input/event1";
  Stream stream;
  if (size > 1) stream.bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzzkit::PutOrRemove(path, stream.bytes, noDevice);

  const int want = noDevice ? 0 : headset ? HeadsetReaderStores(stream) : KeyReaderStores(stream);
  const int freeFd = fuzzkit::LowestFreeFd();
  int result = -1;
  if (headset) {
    ft_cit_headset_key_thread(&result);
  } else {
    ft_cit_key_thread(&result);
  }
  fuzzkit::Check(result == want, "the reader stores the code its rules give");
  fuzzkit::Check(fuzzkit::LowestFreeFd() == freeFd, "the reader closes its device");
  return 0;
}
