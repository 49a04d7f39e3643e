/*
 * Keeps records in a circular doubly linked list around a sentinel, so linking and unlinking need
 * no special case for an empty list or its ends. Load parses a body into items that point into it,
 * and the serialisers walk the same list forwards and finish with the sentinel as terminator.
 * Lookups go by key from the end backwards, and the name variants only hash the name first.
 * Detaching hands an item to the caller, while Clear and the delete methods destroy it.
 */
#include "StaticDdm.h"

#include "Crc32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace station {

CStaticDdm::CStaticDdm() {
  sentinel.previous = &sentinel;
  sentinel.next = &sentinel;
}

CStaticDdm::~CStaticDdm() { Clear(); }

// Each deleted item unlinks itself in its destructor, which moves sentinel.previous to the item
// before it; without that the loop would not advance.
void CStaticDdm::Clear() {
  while (sentinel.previous != &sentinel) delete sentinel.previous;
}

uint64_t CStaticDdm::Serialize(DdmWriter writer, void* context) {
  uint64_t total = 0;
  for (CStaticDataItem* i = sentinel.next; i != &sentinel; i = i->next) total += i->Serialize(writer, context);
  return total + sentinel.Serialize(writer, context);
}

uint64_t CStaticDdm::SerializeToBuffer(void* buffer, size_t capacity) {
  auto out = static_cast<unsigned char*>(buffer);
  uint64_t done = 0;
  // With capacity 20 and records of 16 and 12 bytes, the second starts at 16 and gets 4 bytes.
  // `done` is then 28, so the terminator's offset is clamped to 20 with no room left, and the
  // final 36 exceeds the capacity, giving 0.
  auto put = [&](CStaticDataItem* item) {
    // Offsets follow the records' sizes, so a record that did not fit
    // leaves no gap before the next one; past the end nothing is written.
    const size_t offset = static_cast<size_t>(std::min<uint64_t>(done, capacity));
    if (out) item->SerializeToBuffer(out + offset, capacity - offset);
    done += item->GetSerializedSize();
  };
  for (CStaticDataItem* i = sentinel.next; i != &sentinel; i = i->next) put(i);
  put(&sentinel);
  return out && done <= capacity ? done : 0;
}

uint64_t CStaticDdm::SaveToFile(const char* path) {
  std::FILE* f = path ? std::fopen(path, "wb") : nullptr;
  if (!f) return 0;
  const uint64_t total = Serialize(DdmFileWriter, f);
  // A full disk must not pass for a written package.
  const bool writeFailed = std::ferror(f) != 0;
  const bool closeFailed = std::fclose(f) != 0;
  return writeFailed || closeFailed ? 0 : total;
}

uint64_t CStaticDdm::GetSerializedSize() {
  uint64_t total = 0;
  for (CStaticDataItem* i = sentinel.next; i != &sentinel; i = i->next) total += i->GetSerializedSize();
  return total + 8;
}

size_t CStaticDdm::Load(const void* body, size_t length) {
  Clear();
  auto p = static_cast<const unsigned char*>(body);
  size_t consumed = 0;
  for (;;) {
    auto* item = new (std::nothrow) CStaticDataItem;
    if (!item) {
      Clear();
      return 0;
    }
    // A null body reaches the item as null and is refused there, which ends in the failure branch.
    // `consumed` never passes `length`, because each item accepts only what fits in the rest.
    const size_t n = item->Load(p ? p + consumed : nullptr, length - consumed);
    if (n == 0) {
      // Record or terminator cut off by `length`: a damaged body.
      delete item;
      Clear();
      return 0;
    }
    consumed += n;
    // Only key 0 together with size 0 ends the body; an empty record with a non-zero key is kept.
    // Bytes after the terminator are ignored: a 5-byte record and the terminator consume 13 + 8 =
    // 21.
    if (item->GetKey() != 0 || item->GetSize() != 0) {
      Append(item);
      continue;
    }
    delete item;
    return consumed;
  }
}

CStaticDataItem* CStaticDdm::Append(CStaticDataItem* item) {
  if (!item) return nullptr;
  // Leaving the old position first keeps the former neighbours consistent, so an item from another
  // list moves here, and one already in this list moves to the end.
  item->Unlink();
  item->previous = sentinel.previous;
  item->next = &sentinel;
  sentinel.previous->next = item;
  sentinel.previous = item;
  return item;
}

CStaticDataItem* CStaticDdm::FindByName(const char* name) { return FindByKey(NameKey(name)); }

CStaticDataItem* CStaticDdm::FindByKey(uint32_t key) {
  // Searching from the end lets a later record override an earlier one with the same key.
  for (CStaticDataItem* i = sentinel.previous; i != &sentinel; i = i->previous)
    if (i->GetKey() == key) return i;
  return nullptr;
}

const unsigned char* CStaticDdm::GetData(uint32_t* sizeOut, uint32_t key) {
  if (sizeOut) *sizeOut = 0;
  CStaticDataItem* item = FindByKey(key);
  if (!item) return nullptr;
  if (sizeOut) *sizeOut = item->GetSize();
  return item->GetData();
}

uint32_t CStaticDdm::CopyData(void* destination, uint32_t capacity, uint32_t key) {
  CStaticDataItem* item = FindByKey(key);
  if (!item) return 0;
  const uint32_t n = std::min(capacity, item->GetSize());
  if (n && destination && item->GetData()) std::memcpy(destination, item->GetData(), n);
  // The full size, even when fewer bytes were copied, lets the caller see that `capacity` was too
  // small.
  return item->GetSize();
}

CStaticDataItem* CStaticDdm::DetachByName(const char* name) { return DetachByKey(NameKey(name)); }

CStaticDataItem* CStaticDdm::DetachByKey(uint32_t key) {
  CStaticDataItem* item = FindByKey(key);
  if (item) item->Unlink();
  return item;
}

void CStaticDdm::DeleteByName(const char* name) { DeleteByKey(NameKey(name)); }

void CStaticDdm::DeleteByKey(uint32_t key) { delete DetachByKey(key); }

CStaticDataItem* CStaticDdm::GetFirst() { return sentinel.next != &sentinel ? sentinel.next : nullptr; }

CStaticDataItem* CStaticDdm::GetNext(CStaticDataItem* item) {
  // A detached item has a null `next`, so it gives null as well.
  if (!item || item->next == &sentinel) return nullptr;
  return item->next;
}

}  // namespace station
