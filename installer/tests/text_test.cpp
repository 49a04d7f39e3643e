// Text helpers and the line reader.
#include "FakePlatform.h"
#include "InfStrings.h"
#include "StdioFile.h"

#include <gtest/gtest.h>

namespace penwick::test {
namespace {

// The characters '`' and '{' sit just outside 'a' to 'z' and so test both ends of the range.
// Letters above 0x7F keep their case, and a comparison treats their two cases as different.
TEST(InfText, UpperCaseAndTrimTouchOnlyAscii) {
  EXPECT_EQ(ToUpperAscii(L"abz{`AZ09 \x00e9\x00ff"), CString(L"ABZ{`AZ09 \x00e9\x00ff"));
  EXPECT_EQ(Trim(L" \t\r\n\v\fx y\t "), CString(L"x y"));
  EXPECT_EQ(Trim(L"\x00a0x\x00a0"), CString(L"\x00a0x\x00a0"));  // 8-bit text: 0xA0 is no blank
  EXPECT_EQ(Trim(L" \t "), CString());
  EXPECT_TRUE(EqualsNoCaseAscii(L"Usb%maker%", L"USB%MAKER%"));
  EXPECT_FALSE(EqualsNoCaseAscii(L"\x00e9", L"\x00c9"));
  EXPECT_FALSE(EqualsNoCaseAscii(L"ab", L"abc"));
}

// The function returns how many digits it used and stores the number. Past 4294967295 the value
// stays at the maximum, but the remaining digits are still used up, so the caller continues behind
// the whole number: 23 digits give 23. Leading zeros do not count towards the limit.
TEST(InfText, DecimalReadingSaturatesAt32Bits) {
  struct Case {
    const wchar_t* text;
    size_t used;
    uint32_t value;
  } cases[] = {
      {L"0", 1, 0},
      {L"123x", 3, 123},
      {L"4294967295", 10, 0xFFFFFFFFu},
      {L"4294967296", 10, 0xFFFFFFFFu},
      {L"000000000000000000007", 21, 7},
      {L"99999999999999999999999", 23, 0xFFFFFFFFu},
      {L"-1", 0, 0},
      {L" 1", 0, 0},
      {L"", 0, 0},
  };
  for (const Case& c : cases) {
    // A start value that no case expects shows that 0 is stored even when the text has no digit to
    // read.
    uint32_t v = 1234;
    EXPECT_EQ(ReadDecimalU32(c.text, 0, v), c.used) << Narrow(c.text);
    EXPECT_EQ(v, c.value) << Narrow(c.text);
  }
}

// Collects lines until ReadString returns false, so a last line without a line feed must still be
// delivered before that.
std::vector<CString> ReadAll(const std::string& bytes) {
  FakePlatform fake;
  fake.AddFile("C:\\f.txt", bytes);
  CStdioFile f;
  EXPECT_TRUE(f.Open(fake, L"C:\\f.txt"));
  std::vector<CString> lines;
  CString line;
  while (f.ReadString(line)) lines.push_back(line);
  return lines;
}

TEST(InfText, LinesDropOnlyTheCarriageReturnBeforeALineFeed) {
  using V = std::vector<CString>;
  EXPECT_EQ(ReadAll(""), V{});
  EXPECT_EQ(ReadAll("a"), V{L"a"});
  EXPECT_EQ(ReadAll("a\n"), V{L"a"});
  EXPECT_EQ(ReadAll("a\r\n\r\nb\r\n"), (V{L"a", L"", L"b"}));
  EXPECT_EQ(ReadAll("\n\n"), (V{L"", L""}));
  EXPECT_EQ(ReadAll("a\rb\r\r\nc\r"), (V{L"a\rb\r", L"c\r"}));
  // One byte, one character: no multi-byte decoding; a UTF-8 byte-order mark is dropped.
  EXPECT_EQ(ReadAll("\xEF\xBB\xBFx\xE9\n"), (V{L"x\x00e9"}));
  EXPECT_EQ(ReadAll("x\xEF\xBB\xBF\n"), (V{L"x\x00ef\x00bb\x00bf"}));
  EXPECT_EQ(ReadAll("\xEF\xBB"), (V{L"\x00ef\x00bb"}));
  EXPECT_EQ(ReadAll(std::string("a\0b\n", 4)), (V{CString(L"a\0b", 3)}));
}

// The text as UTF-16 LE units after the byte-order mark FF FE.
std::string Utf16(const std::wstring& text) {
  std::string out = "\xFF\xFE";
  for (wchar_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
  }
  return out;
}

TEST(InfText, Utf16LeAfterItsByteOrderMark) {
  using V = std::vector<CString>;
  struct Case {
    const char* name;
    std::string bytes;
    V lines;
  } cases[] = {
      {"lines", Utf16(L"[Version]\r\nClass=A\n\r\nb"), {L"[Version]", L"Class=A", L"", L"b"}},
      {"mark only", "\xFF\xFE", {}},
      {"characters beyond 8 bits", Utf16(L"\x00e9\x1234\n"), {L"\x00e9\x1234"}},
      {"an odd last byte is no character", Utf16(L"a\nb") + "c", {L"a", L"b"}},
      {"Ctrl-Z ends the file", Utf16(L"a\r\nb\x001A\nc\n"), {L"a", L"b"}},
      {"0x1A as a high byte does not", Utf16(L"\x1A41\n"), {L"\x1A41"}},
      {"big-endian mark: bytes", std::string("\xFE\xFF\0a", 4), {CString(L"\x00fe\x00ff\0a", 4)}},
      {"mark not at the start: bytes", "a\xFF\xFE", {L"a\x00ff\x00fe"}},
      {"one byte FF: bytes", "\xFF", {L"\x00ff"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.name;
  }

  // Across the reader's buffer edges, and again after going back to the start.
  const std::wstring longLine(20000, L'\x4e2d');
  FakePlatform fake;
  fake.AddFile("C:\\f.txt", Utf16(L"first\r\n" + longLine + L"\r\nlast"));
  CStdioFile f;
  ASSERT_TRUE(f.Open(fake, L"C:\\f.txt"));
  for (int pass = 0; pass < 2; ++pass) {
    V lines;
    CString line;
    while (f.ReadString(line)) lines.push_back(line);
    EXPECT_EQ(lines, (V{L"first", CString(longLine.begin(), longLine.end()), L"last"}));
    f.SeekToBegin();
  }
}

TEST(InfText, CtrlZEndsTheFileAsInTextMode) {
  using V = std::vector<CString>;
  EXPECT_EQ(ReadAll("\x1A[Version]\n"), V{});
  EXPECT_EQ(ReadAll("a\r\nb\x1A\r\nc\n"), (V{L"a", L"b"}));
  EXPECT_EQ(ReadAll("a\n\x1A"), V{L"a"});
  EXPECT_EQ(ReadAll("a\r\x1A\n"), V{L"a\r"});
  // Past a buffer's edge, and again after going back to the start.
  const std::string bytes = std::string(20000, 'p') + "\n[Version]\x1A\nClass=Hidden\n";
  FakePlatform fake;
  fake.AddFile("C:\\f.txt", bytes);
  CStdioFile f;
  ASSERT_TRUE(f.Open(fake, L"C:\\f.txt"));
  // The second pass fails if reaching the end mark leaves a state behind that SeekToBegin does not
  // clear.
  for (int pass = 0; pass < 2; ++pass) {
    V lines;
    CString line;
    while (f.ReadString(line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], CString(L"[Version]"));
    f.SeekToBegin();
  }
}

TEST(InfText, LinesOfAnyLengthAcrossBufferEdges) {
  const std::string longLine(100000, 'x');
  // With 16383 bytes of padding the carriage return is byte 16384 and the line feed comes after
  // it, so the pair is split across a 16384-byte boundary. The neighbouring sizes move that
  // boundary around the pair.
  for (size_t pad : {0u, 1u, 16383u, 16384u, 16385u}) {
    const std::string bytes = std::string(pad, 'p') + "\r\n" + longLine + "\r\nend";
    const auto lines = ReadAll(bytes);
    ASSERT_EQ(lines.size(), 3u) << pad;
    EXPECT_EQ(lines[0].size(), pad);
    EXPECT_EQ(lines[1].size(), longLine.size());
    EXPECT_EQ(lines[2], CString(L"end"));
  }
}

TEST(InfText, RewindAndReadErrors) {
  FakePlatform fake;
  fake.AddFile("C:\\f.txt", "one\ntwo\n");
  fake.AddUnreadable("C:\\bad.txt");
  CStdioFile f;
  EXPECT_FALSE(f.Open(fake, L"C:\\missing.txt"));
  EXPECT_FALSE(f.IsOpen());
  ASSERT_TRUE(f.Open(fake, L"C:\\f.txt"));
  CString line;
  while (f.ReadString(line)) {
  }
  f.SeekToBegin();
  ASSERT_TRUE(f.ReadString(line));
  EXPECT_EQ(line, CString(L"one"));

  // The object is still open on the first file here, so Open must also work without a Close before
  // it.
  ASSERT_TRUE(f.Open(fake, L"C:\\bad.txt"));
  // A read error throws, because a false result would look like the normal end of the file.
  EXPECT_THROW(f.ReadString(line), FileReadError);
  f.Close();
  EXPECT_THROW(f.SeekToBegin(), FileReadError);
}

}  // namespace
}  // namespace penwick::test
