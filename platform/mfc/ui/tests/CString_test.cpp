/*
 * Checks the string class on formatting, joining, comparing, searching, cutting and direct buffer
 * access, with edge cases such as null input, positions past the end and a result of 5001
 * characters. Each test builds its own strings, so they can run in any order.
 */
#include "CString.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CString, FormatReplacesAndGrowsPastAnyFixedBuffer) {
  CString s("old");
  s.Format("USB%d\nDOWNLOAD\n%d%%", 17, 42);
  EXPECT_STREQ(s, "USB17\nDOWNLOAD\n42%");
  const std::string big(5000, 'x');
  s.Format("%s!", big.c_str());
  EXPECT_EQ(s.GetLength(), 5001);
}

TEST(CString, ConcatenationAndComparison) {
  CString project("Project");
  CString header = project + ",OffLine";
  EXPECT_TRUE(header == "Project,OffLine");
  EXPECT_TRUE(("[" + header + "]") == "[Project,OffLine]");
  CString null(static_cast<const char*>(nullptr));
  EXPECT_TRUE(null.IsEmpty());
  // Swapping the operands must give the exact negative, so the size of the result has to agree as
  // well as the sign.
  EXPECT_EQ(CString("abc").Compare("abd"), -1 * (CString("abd").Compare("abc")));
  EXPECT_EQ(CString("USB\\Vid_1").CompareNoCase("usb\\VID_1"), 0);
  EXPECT_NE(CString("USB\\Vid_1").CompareNoCase("usb\\VID_10"), 0);
}

TEST(CString, PathLikeEdits) {
  CString id("USB\\VID_2B4C&PID_1E0A\\ABC");
  id.MakeLower();
  EXPECT_EQ(id.Replace('\\', '#'), 2);
  EXPECT_STREQ(id, "usb#vid_2b4c&pid_1e0a#abc");
  EXPECT_EQ(id.Find("pid_"), 13);
  // The second argument is the first position tried: "pid_" begins at 13, so a search from 14
  // misses it.
  EXPECT_EQ(id.Find("pid_", 14), -1);
  EXPECT_EQ(id.Find('#', 4), 21);
  EXPECT_EQ(id.Find('#', 100), -1);
  EXPECT_STREQ(id.Left(3), "usb");
  EXPECT_STREQ(id.Mid(22), "abc");
  EXPECT_STREQ(id.Mid(22, 100), "abc");
  EXPECT_STREQ(id.Mid(99), "");
  CString t("a--b--c");
  EXPECT_EQ(t.Replace("--", "-"), 2);
  EXPECT_STREQ(t, "a-b-c");
}

TEST(CString, BufferFilledByACallee) {
  CString s;
  char* p = s.GetBuffer(15);
  std::strcpy(p, "123456789012345");
  s.ReleaseBuffer();
  EXPECT_EQ(s.GetLength(), 15);
  // The earlier digits are expected to be still in the buffer, so a terminator at index 3 leaves
  // "123" for ReleaseBuffer to measure.
  p = s.GetBuffer(15);
  p[3] = '\0';
  s.ReleaseBuffer();
  EXPECT_STREQ(s, "123");
  s.GetBuffer(10);
  s.ReleaseBuffer(2);
  EXPECT_STREQ(s, "12");
}
