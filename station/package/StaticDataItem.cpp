/*
 * Turns one keyed record into bytes and back. Serialize sends the header and data through a writer
 * callback, and the buffer and file variants differ only in the writer and in how they notice
 * failure afterwards. Load goes the other way without copying, so the item stays tied to the
 * memory it was loaded from. The list links are changed here only by the constructor and Unlink,
 * which the destructor also runs.
 */
#include "StaticDdm.h"

#include "Crc32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace station {

uint32_t DdmMemoryWriter(const void* source, uint32_t count, void* context) {
  auto* c = static_cast<DdmMemoryCursor*>(context);
  // Clip at the bytes left: a short buffer gets a prefix, never an overrun.
  const size_t n = std::min<size_t>(count, c->remaining);
  if (n) std::memcpy(c->cursor, source, n);
  c->cursor += n;
  c->remaining -= n;
  return static_cast<uint32_t>(n);
}

uint32_t DdmFileWriter(const void* source, uint32_t count, void* context) {
  return static_cast<uint32_t>(std::fwrite(source, 1, count, static_cast<std::FILE*>(context)));
}

CStaticDataItem::CStaticDataItem() : previous(nullptr), next(nullptr), size(0), key(0), data(nullptr) {}

CStaticDataItem::~CStaticDataItem() { Unlink(); }

// Neighbours are joined first, then the own links cleared, so a second call or one on an item in
// no list does nothing.
void CStaticDataItem::Unlink() {
  if (previous) previous->next = next;
  if (next) next->previous = previous;
  previous = nullptr;
  next = nullptr;
}

uint64_t CStaticDataItem::Serialize(DdmWriter writer, void* context) {
  writer(&size, 4, context);
  writer(&key, 4, context);
  if (size != 0) writer(data, size, context);
  // Computed from `size`, not from the writer's results, so a clipped or failed write still
  // returns the full total and callers must detect it themselves.
  return static_cast<uint64_t>(size) + 8;
}

uint64_t CStaticDataItem::SerializeToBuffer(void* buffer, size_t capacity) {
  // A null buffer gets no room at all, so the writer never touches the null cursor.
  DdmMemoryCursor cursor{static_cast<unsigned char*>(buffer), buffer ? capacity : 0};
  const uint64_t total = Serialize(DdmMemoryWriter, &cursor);
  return total <= capacity && buffer ? total : 0;
}

uint64_t CStaticDataItem::SaveToFile(const char* path) {
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return 0;
  const uint64_t total = Serialize(DdmFileWriter, f);
  const bool writeFailed = std::ferror(f) != 0;
  // Closing flushes buffered bytes, so a full disk may show up only here; fclose also runs when a
  // write has already failed.
  const bool closeFailed = std::fclose(f) != 0;
  return writeFailed || closeFailed ? 0 : total;
}

uint64_t CStaticDataItem::GetSerializedSize() const { return static_cast<uint64_t>(size) + 8; }

static uint32_t ReadLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

size_t CStaticDataItem::Load(const void* source, size_t remaining) {
  if (!source || remaining < 8) return 0;
  auto p = static_cast<const unsigned char*>(source);
  const uint32_t recordSize = ReadLe32(p);
  // Subtracting from `remaining`, known to be at least 8, cannot wrap, while adding 8 to a huge
  // size could in 32 bits. With 20 bytes left, a size of 12 passes and 13 fails. The fields are
  // set only after this, so a failed load leaves the item unchanged.
  if (recordSize > remaining - 8) return 0;
  size = recordSize;
  key = ReadLe32(p + 4);
  data = size != 0 ? p + 8 : nullptr;
  return static_cast<size_t>(size) + 8;
}

void CStaticDataItem::SetByName(const void* newData, uint32_t newSize, const char* name) {
  SetByKey(newData, newSize, NameKey(name));
}

void CStaticDataItem::SetByKey(const void* newData, uint32_t newSize, uint32_t newKey) {
  data = static_cast<const unsigned char*>(newData);
  size = newSize;
  key = newKey;
}

uint32_t CStaticDataItem::GetSize() const { return size; }
uint32_t CStaticDataItem::GetKey() const { return key; }
const unsigned char* CStaticDataItem::GetData() const { return data; }

}  // namespace station
