// The section readers over one arbitrary INF text, for both builds.
// Input: one byte (read piece size), then the INF text.
// Properties:
// - SeekSection finds a header exactly when a line of the text is it, case
//   aside, trimmed and without its comment (lines as the C run time's text
//   mode gives them, UTF-16 LE after its byte-order mark);
// - the readers may run in any order, and nothing depends on how the file's
//   reads are cut: both orders, and one-byte reads, give the same results;
// - the results keep their rules: a signature holds no lower-case letter; no
//   [Version] gives -6 with an empty signature and version 0; values and
//   hardware ids are trimmed pieces of the text; an x86 value holds no ','; an
//   x64 models header is "[]" or names an AMD64 decoration; a models section
//   that is not found leaves the id list as it was.
#include "ChunkedReads.h"
#include "FuzzCheck.h"
#include "InfSections.h"
#include "StdioFile.h"

#include <string>
#include <vector>

using namespace penwick;

namespace {

const char kPath[] = "C:\\t\\t.inf";

struct Results {
  int version = 0;
  VersionSignature signature;
  DriverVersionNumber number;
  int manufacturer[2] = {0, 0};
  CStringArray values[2];
  CStringArray ids[2];
  std::vector<int> models[2];
};

void ReadBuild(TargetBuild build, Results& r) {
  const int b = build == TargetBuild::X86 ? 1 : 0;
  r.manufacturer[b] = ReadManufacturerSection(r.values[b], build);
  for (const CString& v : r.values[b]) {
    const CStringArray before = r.ids[b];
    const int found = ReadModelsSection(v, r.ids[b], build);
    r.models[b].push_back(found);
    if (!found) FUZZ_CHECK(r.ids[b] == before, "a models section not found leaves the ids as they were");
  }
}

Results ReadAll(size_t piece, const std::string& text, bool versionLast) {
  fuzz::ChunkedPlatform fake(piece);
  fake.AddFile(kPath, text);
  FUZZ_CHECK(theInfFile.Open(fake, Widen(kPath)), "the INF opens");
  InfFileCloser closer;
  Results r;
  if (!versionLast) r.version = ReadVersionSection(r.signature, r.number);
  ReadBuild(versionLast ? TargetBuild::X86 : TargetBuild::X64, r);
  ReadBuild(versionLast ? TargetBuild::X64 : TargetBuild::X86, r);
  if (versionLast) r.version = ReadVersionSection(r.signature, r.number);
  return r;
}

bool Same(const Results& a, const Results& b) {
  if (a.version != b.version || a.signature != b.signature || CompareDriverVersions(a.number, b.number) != 0)
    return false;
  for (int i = 0; i < 2; ++i)
    if (a.manufacturer[i] != b.manufacturer[i] || a.values[i] != b.values[i] || a.ids[i] != b.ids[i] ||
        a.models[i] != b.models[i])
      return false;
  return true;
}

// The characters of the file: UTF-16 LE units after FF FE (an odd last byte
// dropped), else one per byte, without a UTF-8 byte-order mark.
CString Decode(const std::string& bytes) {
  CString out;
  if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
  }
  const size_t skip = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  return Widen(bytes.substr(skip));
}

// The lines of the text: split at line feeds, the carriage return before one
// dropped, no line after a final line feed.
std::vector<CString> Lines(const CString& text) {
  std::vector<CString> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = text.find(L'\n', start);
    if (nl == CString::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    CString line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
    start = nl + 1;
  }
  return lines;
}

bool IsTrimmed(const CString& s) { return s.empty() || (!IsSpace(s.front()) && !IsSpace(s.back())); }

bool InSomeLine(const std::vector<CString>& lines, const CString& piece) {
  for (const CString& l : lines)
    if (Contains(l, piece)) return true;
  return false;
}

void CheckSeek(const std::string& text, const std::vector<CString>& lines, const CString& header) {
  test::FakePlatform fake;
  fake.AddFile(kPath, text);
  FUZZ_CHECK(theInfFile.Open(fake, Widen(kPath)), "the INF opens");
  InfFileCloser closer;
  bool held = false;
  for (const CString& l : lines) held = held || EqualsNoCaseAscii(Trim(StripComment(l)), header);
  FUZZ_CHECK(SeekSection(header) == (held ? 1 : 0), "a header is found exactly when a line is it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 32;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const Results r = ReadAll(1 << 20, text, false);
  FUZZ_CHECK(Same(r, ReadAll(1 << 20, text, true)), "the readers give the same in any order");
  FUZZ_CHECK(Same(r, ReadAll(piece, text, false)), "the results do not depend on how reads are cut");
  FUZZ_CHECK(!theInfFile.IsOpen(), "the INF is closed again");

  FUZZ_CHECK(r.version == 1 || r.version == -6, "ReadVersionSection gives 1 or -6");
  if (r.version == -6)
    FUZZ_CHECK(r.signature.empty() && CompareDriverVersions(r.number, DriverVersionNumber()) == 0,
               "no [Version]: empty signature, lowest version");
  FUZZ_CHECK(ToUpperAscii(r.signature) == r.signature, "a signature is upper case");

  // Lines as text mode reads them. Values are pieces of them however far the
  // reading goes; where a header is found is compared only for texts without
  // the end-of-file byte, which may end the reading early.
  const CString decoded = Decode(text);
  const std::vector<CString> lines = Lines(decoded);
  if (decoded.find(L'\x1a') == CString::npos) {
    CheckSeek(text, lines, L"[Version]");
    CheckSeek(text, lines, L"[Manufacturer]");
    for (const CString& v : r.values[0]) CheckSeek(text, lines, ModelsSectionHeader(v, TargetBuild::X64));
  }
  for (int b = 0; b < 2; ++b) {
    if (r.manufacturer[b] == 0) FUZZ_CHECK(r.values[b].empty(), "no [Manufacturer]: no values");
    for (const CString& v : r.values[b]) {
      FUZZ_CHECK(IsTrimmed(v) && InSomeLine(lines, v), "a value is a trimmed piece of a line");
      if (b == 1) FUZZ_CHECK(v.find(L',') == CString::npos, "an x86 value ends before the first ','");
      const CString header = ModelsSectionHeader(v, b ? TargetBuild::X86 : TargetBuild::X64);
      FUZZ_CHECK(header.size() >= 2 && header.front() == L'[' && header.back() == L']', "a header is bracketed");
      if (b == 0)
        FUZZ_CHECK(header == L"[]" || (Contains(header, L"AMD64") && Contains(header, L".") &&
                                       ToUpperAscii(header) == header),
                   "an x64 header is [] or names its AMD64 decoration");
    }
    for (const CString& id : r.ids[b])
      FUZZ_CHECK(IsTrimmed(id) && InSomeLine(lines, id), "a hardware id is a trimmed piece of a line");
  }
  return 0;
}
