#include "Crc32.h"
#include "StaticDdm.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace station;

namespace {

using Bytes = std::vector<unsigned char>;

void PutRecord(Bytes& body, uint32_t key, const Bytes& data) {
  for (uint32_t v : {static_cast<uint32_t>(data.size()), key})
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<unsigned char>(v >> (8 * i)));
  body.insert(body.end(), data.begin(), data.end());
}

// A body with an ordinary record, a size-0 record, a key-0 record with
// data, and a second record under the first one's key; then the terminator.
Bytes SampleBody() {
  Bytes body;
  PutRecord(body, NameKey("zip.img"), testfiles::Pattern(300, 1));
  PutRecord(body, NameKey("empty"), {});
  PutRecord(body, 0, testfiles::Pattern(5, 2));
  PutRecord(body, NameKey("zip.img"), testfiles::Pattern(17, 3));
  PutRecord(body, 0, {});
  return body;
}

uint32_t Collect(const void* source, uint32_t count, void* context) {
  auto* out = static_cast<Bytes*>(context);
  auto p = static_cast<const unsigned char*>(source);
  out->insert(out->end(), p, p + count);
  return count;
}

TEST(StaticDdm, EmptyListIsTheTerminator) {
  CStaticDdm list;
  EXPECT_EQ(list.GetSerializedSize(), 8u);
  EXPECT_EQ(list.GetFirst(), nullptr);
  Bytes out;
  EXPECT_EQ(list.Serialize(Collect, &out), 8u);
  EXPECT_EQ(out, Bytes(8, 0));

  const Bytes terminator(8, 0);
  EXPECT_EQ(list.Load(terminator.data(), terminator.size()), 8u);
  EXPECT_EQ(list.GetFirst(), nullptr);
}

TEST(StaticDdm, LoadPointsIntoBodyAndSerialisesBackByteForByte) {
  const Bytes body = SampleBody();
  CStaticDdm list;
  ASSERT_EQ(list.Load(body.data(), body.size()), body.size());

  // Four items in body order; data in place, size 0 gives null data.
  std::vector<CStaticDataItem*> items;
  for (CStaticDataItem* i = list.GetFirst(); i; i = list.GetNext(i)) items.push_back(i);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0]->GetData(), body.data() + 8);
  EXPECT_EQ(items[1]->GetSize(), 0u);
  EXPECT_EQ(items[1]->GetData(), nullptr);
  EXPECT_EQ(items[2]->GetKey(), 0u);
  EXPECT_EQ(items[2]->GetSize(), 5u);
  EXPECT_EQ(list.GetNext(items[3]), nullptr);
  EXPECT_EQ(list.GetSerializedSize(), body.size());

  Bytes viaWriter;
  EXPECT_EQ(list.Serialize(Collect, &viaWriter), body.size());
  EXPECT_EQ(viaWriter, body);

  auto exact = std::make_unique<unsigned char[]>(body.size());
  EXPECT_EQ(list.SerializeToBuffer(exact.get(), body.size()), body.size());
  EXPECT_EQ(0, std::memcmp(exact.get(), body.data(), body.size()));

  testfiles::TempDir dir;
  const std::string path = dir.File("body.bin");
  EXPECT_EQ(list.SaveToFile(path.c_str()), body.size());
  EXPECT_EQ(testfiles::ReadFile(path), body);
}

TEST(StaticDdm, LaterDuplicateWinsAndDeleteRevealsEarlier) {
  const Bytes body = SampleBody();
  CStaticDdm list;
  ASSERT_NE(list.Load(body.data(), body.size()), 0u);
  uint32_t size = 99;
  EXPECT_EQ(list.GetData(&size, NameKey("zip.img")), body.data() + body.size() - 8 - 17);
  EXPECT_EQ(size, 17u);
  list.DeleteByName("zip.img");
  EXPECT_EQ(list.GetData(&size, NameKey("zip.img")), body.data() + 8);
  EXPECT_EQ(size, 300u);

  // A size-0 record answers like an absent key, but stays in the list.
  size = 99;
  EXPECT_EQ(list.GetData(&size, NameKey("empty")), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(list.FindByName("empty"), nullptr);
  size = 99;
  EXPECT_EQ(list.GetData(&size, NameKey("absent")), nullptr);
  EXPECT_EQ(size, 0u);
  list.DeleteByName("absent");  // nothing happens

  std::unique_ptr<CStaticDataItem> detached(list.DetachByName("empty"));
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(list.FindByName("empty"), nullptr);
  EXPECT_EQ(list.DetachByName("empty"), nullptr);
  EXPECT_EQ(list.GetSerializedSize(), 8u + 308u + 13u);
}

TEST(StaticDdm, CopyDataClipsAtCapacity) {
  const Bytes data = testfiles::Pattern(40, 9);
  CStaticDdm list;
  auto* item = list.Append(new CStaticDataItem);
  item->SetByName(data.data(), static_cast<uint32_t>(data.size()), "lib");

  unsigned char dest[48];
  std::memset(dest, 0xEE, sizeof dest);
  EXPECT_EQ(list.CopyData(dest, 10, NameKey("lib")), 40u);
  EXPECT_EQ(0, std::memcmp(dest, data.data(), 10));
  EXPECT_EQ(dest[10], 0xEE);
  EXPECT_EQ(list.CopyData(dest, 48, NameKey("lib")), 40u);
  EXPECT_EQ(0, std::memcmp(dest, data.data(), 40));
  std::memset(dest, 0xEE, sizeof dest);
  EXPECT_EQ(list.CopyData(dest, 48, NameKey("nope")), 0u);
  EXPECT_EQ(dest[0], 0xEE);
}

// Items built by a caller keep the caller's data: the list frees items,
// never data (ASan would see a bad free of these stack bytes).
TEST(StaticDdm, BuiltListSerialisesInAppendOrder) {
  unsigned char a[3] = {1, 2, 3};
  unsigned char b[2] = {4, 5};
  CStaticDdm list;
  list.Append(new CStaticDataItem)->SetByName(a, 3, "a");
  list.Append(new CStaticDataItem)->SetByKey(b, 2, 0x01020304u);
  Bytes want;
  PutRecord(want, NameKey("a"), {1, 2, 3});
  PutRecord(want, 0x01020304u, {4, 5});
  PutRecord(want, 0, {});
  Bytes out;
  EXPECT_EQ(list.Serialize(Collect, &out), want.size());
  EXPECT_EQ(out, want);

  CStaticDataItem single;
  single.SetByName(a, 3, "a");
  auto buf = std::make_unique<unsigned char[]>(11);
  EXPECT_EQ(single.SerializeToBuffer(buf.get(), 11), 11u);
  EXPECT_EQ(0, std::memcmp(buf.get(), want.data(), 11));
}

// Every cut of a good body, in a heap buffer of exactly that size: Load
// fails with 0 and an empty list, and ASan sees no read past the end.
TEST(StaticDdm, TruncatedBodiesFailWithoutOverRead) {
  const Bytes body = SampleBody();
  CStaticDdm list;
  for (size_t n = 0; n < body.size(); ++n) {
    auto cut = std::make_unique<unsigned char[]>(n ? n : 1);
    if (n) std::memcpy(cut.get(), body.data(), n);
    ASSERT_EQ(list.Load(cut.get(), n), 0u) << "length " << n;
    ASSERT_EQ(list.GetFirst(), nullptr);
  }
  EXPECT_EQ(list.Load(nullptr, 100), 0u);

  // A size field that reaches beyond the body, even by wrapping.
  for (uint32_t size : {0xFFFFFFFFu, 0xFFFFFFF8u, 1000u}) {
    Bytes bad = SampleBody();
    std::memcpy(bad.data(), &size, 4);
    auto exact = std::make_unique<unsigned char[]>(bad.size());
    std::memcpy(exact.get(), bad.data(), bad.size());
    EXPECT_EQ(list.Load(exact.get(), bad.size()), 0u) << size;
  }
}

// Too small a buffer gets the exact prefix and 0; no byte beyond capacity.
TEST(StaticDdm, SerializeToBufferNeverWritesBeyondCapacity) {
  const Bytes body = SampleBody();
  CStaticDdm list;
  ASSERT_NE(list.Load(body.data(), body.size()), 0u);
  for (size_t cap = 0; cap < body.size(); ++cap) {
    auto buf = std::make_unique<unsigned char[]>(cap ? cap : 1);
    ASSERT_EQ(list.SerializeToBuffer(buf.get(), cap), 0u) << cap;
    ASSERT_EQ(0, cap ? std::memcmp(buf.get(), body.data(), cap) : 0) << cap;
  }
  CStaticDataItem* first = list.GetFirst();
  auto small = std::make_unique<unsigned char[]>(7);
  EXPECT_EQ(first->SerializeToBuffer(small.get(), 7), 0u);
  EXPECT_EQ(0, std::memcmp(small.get(), body.data(), 7));
}

TEST(StaticDdm, SaveToFileReportsFailure) {
  CStaticDdm list;
  unsigned char data[64] = {};
  list.Append(new CStaticDataItem)->SetByName(data, sizeof data, "x");
  testfiles::TempDir dir;
  const std::string missingDir = dir.File("no/such/dir/out.bin");
  EXPECT_EQ(list.SaveToFile(missingDir.c_str()), 0u);
  EXPECT_EQ(list.GetFirst()->SaveToFile(missingDir.c_str()), 0u);
#ifndef _WIN32
  // A full disk: the writes fail, so must the result.
  if (testfiles::Exists("/dev/full")) {
    EXPECT_EQ(list.SaveToFile("/dev/full"), 0u);
    EXPECT_EQ(list.GetFirst()->SaveToFile("/dev/full"), 0u);
  }
#endif
}

}  // namespace
