// The package body's record rule, walked independently of CStaticDdm: u32
// size, u32 key, size data bytes, until the 0/0 terminator; a record or
// terminator cut off by the body's end makes the body unsound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace packagefuzz {

struct WalkedRecord {
  uint32_t size;
  uint32_t key;
  size_t dataOffset;  // from the body start
};

struct WalkedBody {
  bool sound = false;
  size_t consumed = 0;  // terminator included, when sound
  std::vector<WalkedRecord> records;
};

inline uint32_t Le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

inline WalkedBody WalkBody(const unsigned char* body, size_t length) {
  WalkedBody w;
  size_t at = 0;
  while (length - at >= 8) {
    const uint32_t size = Le32(body + at);
    const uint32_t key = Le32(body + at + 4);
    if (size == 0 && key == 0) {
      w.sound = true;
      w.consumed = at + 8;
      return w;
    }
    if (size > length - at - 8) break;
    w.records.push_back({size, key, at + 8});
    at += 8 + static_cast<size_t>(size);
  }
  w.records.clear();
  return w;
}

// The record a lookup by key must find: the last one with that key.
inline const WalkedRecord* LastWithKey(const WalkedBody& w, uint32_t key) {
  for (size_t i = w.records.size(); i-- > 0;)
    if (w.records[i].key == key) return &w.records[i];
  return nullptr;
}

}  // namespace packagefuzz
