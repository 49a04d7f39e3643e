// CStaticDdm over an arbitrary body, then the list operations against a
// plain model of it. Input: 3 parameter bytes (buffer capacity, operation
// seed), then the body.
// Properties: Load takes exactly the records the body rule gives (else 0 and
// an empty list), pointing into the body; a loaded list serialises back to
// the body's bytes through the writer and into a buffer, and loads again to
// the same records; SerializeToBuffer never writes past its capacity and
// reports 0 when the records do not fit; lookups, copies, detaches and
// deletes do what they do to the model.
#include "BodyWalk.h"
#include "FuzzCheck.h"
#include "StaticDdm.h"

#include <cstring>
#include <memory>
#include <vector>

using namespace station;
using Bytes = std::vector<unsigned char>;

namespace {

struct ModelRecord {
  uint32_t size;
  uint32_t key;
  const unsigned char* data;
};

uint32_t Collect(const void* source, uint32_t count, void* context) {
  auto* out = static_cast<Bytes*>(context);
  auto p = static_cast<const unsigned char*>(source);
  out->insert(out->end(), p, p + count);
  return count;
}

Bytes Serialised(const std::vector<ModelRecord>& model) {
  Bytes out;
  for (const ModelRecord& r : model) {
    for (uint32_t v : {r.size, r.key})
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    if (r.size) out.insert(out.end(), r.data, r.data + r.size);
  }
  out.insert(out.end(), 8, 0);
  return out;
}

void CheckListIs(CStaticDdm& list, const std::vector<ModelRecord>& model) {
  size_t i = 0;
  for (CStaticDataItem* item = list.GetFirst(); item; item = list.GetNext(item), ++i) {
    FUZZ_CHECK(i < model.size(), "no more items than records");
    FUZZ_CHECK(item->GetKey() == model[i].key && item->GetSize() == model[i].size, "items in record order");
    FUZZ_CHECK(item->GetData() == (model[i].size ? model[i].data : nullptr), "data in place, null for size 0");
  }
  FUZZ_CHECK(i == model.size(), "every record is an item");
  FUZZ_CHECK(list.GetSerializedSize() == Serialised(model).size(), "serialised size");
}

// SerializeToBuffer into a buffer of exactly `capacity` bytes.
void CheckIntoBuffer(CStaticDdm& list, const Bytes& want, size_t capacity) {
  std::unique_ptr<unsigned char[]> buffer(capacity ? new unsigned char[capacity] : nullptr);
  const uint64_t r = list.SerializeToBuffer(buffer.get(), capacity);
  if (capacity >= want.size()) {
    FUZZ_CHECK(r == want.size(), "a buffer that holds the records gets them all");
    FUZZ_CHECK(std::memcmp(buffer.get(), want.data(), want.size()) == 0, "the buffer holds the records");
  } else {
    FUZZ_CHECK(r == 0, "records that do not fit give 0");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t capacitySeed = data[0] | data[1] << 8;
  uint8_t ops = data[2];
  const Bytes body(data + 3, data + size);

  CStaticDdm list;
  const size_t consumed = list.Load(body.data(), body.size());
  const packagefuzz::WalkedBody w = packagefuzz::WalkBody(body.data(), body.size());
  FUZZ_CHECK(consumed == (w.sound ? w.consumed : 0), "Load consumes the records and the terminator, or 0");
  std::vector<ModelRecord> model;
  for (const auto& r : w.records) model.push_back({r.size, r.key, body.data() + r.dataOffset});
  CheckListIs(list, model);
  if (!w.sound) return 0;

  Bytes out;
  FUZZ_CHECK(list.Serialize(Collect, &out) == consumed, "Serialize returns the total");
  FUZZ_CHECK(out == Bytes(body.begin(), body.begin() + static_cast<long>(consumed)),
             "a loaded body serialises back byte for byte");
  CheckIntoBuffer(list, out, consumed);
  CheckIntoBuffer(list, out, capacitySeed % (consumed + 16));

  CStaticDdm again;
  FUZZ_CHECK(again.Load(out.data(), out.size()) == consumed, "the serialised body loads again");
  std::vector<ModelRecord> copy;
  for (const auto& r : w.records) copy.push_back({r.size, r.key, out.data() + r.dataOffset});
  CheckListIs(again, copy);

  // Operations on keys of the body (and one absent key), against the model.
  for (int round = 0; round < 4 && !model.empty(); ++round, ops = static_cast<uint8_t>(ops * 37 + 11)) {
    const uint32_t key = (ops & 0x80) ? 0x5EED0000u | ops : model[ops % model.size()].key;
    const ModelRecord* last = nullptr;
    size_t lastIndex = 0;
    for (size_t i = 0; i < model.size(); ++i)
      if (model[i].key == key) last = &model[i], lastIndex = i;
    uint32_t got = 0xFFFFFFFFu;
    const unsigned char* p = list.GetData(&got, key);
    FUZZ_CHECK(p == (last && last->size ? last->data : nullptr) && got == (last ? last->size : 0),
               "GetData gives the last record with the key");
    unsigned char small[5] = {};
    const uint32_t full = list.CopyData(small, sizeof small, key);
    FUZZ_CHECK(full == (last ? last->size : 0), "CopyData returns the full size");
    if (last && last->size)
      FUZZ_CHECK(std::memcmp(small, last->data, last->size < 5 ? last->size : 5) == 0, "CopyData copies the head");
    switch (ops % 3) {
      case 0: {
        std::unique_ptr<CStaticDataItem> item(list.DetachByKey(key));
        FUZZ_CHECK((item != nullptr) == (last != nullptr), "DetachByKey finds the key");
        if (last) model.erase(model.begin() + static_cast<long>(lastIndex));
        break;
      }
      case 1:
        list.DeleteByKey(key);
        if (last) model.erase(model.begin() + static_cast<long>(lastIndex));
        break;
      default: {
        const CStaticDataItem* item = list.FindByKey(key);
        FUZZ_CHECK((item != nullptr) == (last != nullptr), "FindByKey finds the key");
        FUZZ_CHECK(!item || item->GetSize() == last->size, "FindByKey gives the last record with the key");
        break;
      }
    }
    CheckListIs(list, model);
  }
  out.clear();
  list.Serialize(Collect, &out);
  FUZZ_CHECK(out == Serialised(model), "the list serialises as the model");
  return 0;
}
