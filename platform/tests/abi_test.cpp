#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// The package, the chunk headers and the socket messages are read in place
// as little-endian records with 32-bit fields.
TEST(Abi, LittleEndianAndFieldWidths) {
  const uint32_t v = 0x11223344u;
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  EXPECT_EQ(b[0], 0x44);
  EXPECT_EQ(sizeof(int), 4u);
  EXPECT_EQ(sizeof(unsigned), 4u);
}

TEST(Abi, TargetWidths) {
#ifdef _WIN32
  EXPECT_EQ(sizeof(long), 4u);     // LLP64 on both Windows targets
  EXPECT_EQ(sizeof(wchar_t), 2u);  // UTF-16 names from the USB library
#else
  EXPECT_EQ(sizeof(wchar_t), 4u);
#endif
}
