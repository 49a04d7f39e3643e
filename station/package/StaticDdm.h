// Package body in memory: keyed records (u32 size, u32 key, data) ended by
// a 0/0 terminator. CStaticDataItem is one record, CStaticDdm an ordered
// list of them. Items never own their data: a loaded item points into the
// loaded body, which must outlive the list; data set by a caller stays the
// caller's. The list owns its items.
#pragma once

#include <cstddef>
#include <cstdint>

namespace station {

// Receives serialised bytes; the result is a count nobody reads.
typedef uint32_t (*DdmWriter)(const void* source, uint32_t count, void* context);

// Memory writer: copies at most `remaining` bytes to `cursor`, advancing it.
struct DdmMemoryCursor {
  unsigned char* cursor;
  size_t remaining;
};
uint32_t DdmMemoryWriter(const void* source, uint32_t count, void* context);

// File writer: the context is an open FILE*.
uint32_t DdmFileWriter(const void* source, uint32_t count, void* context);

class CStaticDdm;

class CStaticDataItem {
 public:
  CStaticDataItem();
  virtual ~CStaticDataItem();

  // Writes size, key, then the data (when size is not 0); returns size + 8.
  virtual uint64_t Serialize(DdmWriter writer, void* context);
  // Writes at most `capacity` bytes; returns size + 8, or 0 when the record
  // does not fit (the bytes that fit are written).
  virtual uint64_t SerializeToBuffer(void* buffer, size_t capacity);
  // Writes the record to a new file; size + 8, or 0 when the file cannot be
  // opened or a write or the close fails.
  virtual uint64_t SaveToFile(const char* path);
  virtual uint64_t GetSerializedSize() const;
  // Takes size and key from `source` and points the data just behind them;
  // copies nothing. Returns size + 8, or 0 when the header or the data would
  // reach beyond `remaining` bytes.
  virtual size_t Load(const void* source, size_t remaining);
  virtual void SetByName(const void* data, uint32_t size, const char* name);
  virtual void SetByKey(const void* data, uint32_t size, uint32_t key);
  virtual uint32_t GetSize() const;
  virtual uint32_t GetKey() const;
  virtual const unsigned char* GetData() const;

  // Takes the item out of whatever list holds it.
  void Unlink();

  CStaticDataItem(const CStaticDataItem&) = delete;
  CStaticDataItem& operator=(const CStaticDataItem&) = delete;

 private:
  friend class CStaticDdm;

  CStaticDataItem* previous;
  CStaticDataItem* next;
  uint32_t size;
  uint32_t key;
  const unsigned char* data;
};

class CStaticDdm {
 public:
  CStaticDdm();
  virtual ~CStaticDdm();

  // Deletes every item, last first.
  virtual void Clear();
  // Every item first to last, then the terminator; returns the total.
  virtual uint64_t Serialize(DdmWriter writer, void* context);
  // Returns the total, or 0 when it exceeds `capacity` (nothing is written
  // beyond it).
  virtual uint64_t SerializeToBuffer(void* buffer, size_t capacity);
  // Returns the total, or 0 when the file cannot be opened or a write or
  // the close fails.
  virtual uint64_t SaveToFile(const char* path);
  virtual uint64_t GetSerializedSize();
  // Replaces the list with the records of `body`; returns the bytes
  // consumed, terminator included, or 0 (empty list) when a record or the
  // terminator is not found whole within `length`, or memory runs out.
  virtual size_t Load(const void* body, size_t length);
  // Links the item after the last one; the list now owns it.
  virtual CStaticDataItem* Append(CStaticDataItem* item);
  virtual CStaticDataItem* FindByName(const char* name);
  // The item with that key nearest to the end, or null.
  virtual CStaticDataItem* FindByKey(uint32_t key);
  // Data of the key's item and its size, or null and size 0.
  virtual const unsigned char* GetData(uint32_t* sizeOut, uint32_t key);
  // Copies up to `capacity` bytes of the key's data; returns the item's
  // full size, 0 when absent.
  virtual uint32_t CopyData(void* destination, uint32_t capacity, uint32_t key);
  virtual CStaticDataItem* DetachByName(const char* name);
  // Unlinks the key's item and hands it to the caller; null when absent.
  virtual CStaticDataItem* DetachByKey(uint32_t key);
  virtual void DeleteByName(const char* name);
  virtual void DeleteByKey(uint32_t key);
  virtual CStaticDataItem* GetFirst();
  virtual CStaticDataItem* GetNext(CStaticDataItem* item);

  CStaticDdm(const CStaticDdm&) = delete;
  CStaticDdm& operator=(const CStaticDdm&) = delete;

 private:
  // Circular list head: next is the first item, previous the last. Its
  // size and key stay 0, so it serialises as the terminator.
  CStaticDataItem sentinel;
};

}  // namespace station
