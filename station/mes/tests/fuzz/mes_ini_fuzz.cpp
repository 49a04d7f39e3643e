// "MES.ini" reading and the URL length test.
// Input: a mode byte, then either the file as it stands (mode even), or the
// makings of a well-formed file (mode odd): the keys' values separated by
// NUL bytes, written with the key names' case and the blanks around '='
// varied.
// Properties:
// - any file: Project is never empty; with the MES off nothing but Project
//   is read; every text holds at most 1023 bytes, no line feed and no NUL;
//   CopyMesUrls passes exactly the URLs of at most 255 bytes and copies them;
// - a well-formed file reads back every value exactly as written (cut to
//   1023 bytes), whatever the case of the key names and the blanks.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "MesConfig.h"
#include "ScratchFile.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

using namespace station;

namespace {

const char* const kTextKeys[] = {"URLAddress", "SecURLAddress", "parSITE", "parRESOURCE", "parOPERATION",
                                 "parUSER", "parPASSWORD", "prefix", "postfix"};

std::string* TextOf(MesConfig& c, int i) {
  std::string* fields[] = {&c.URLAddress, &c.SecURLAddress, &c.parSITE, &c.parRESOURCE, &c.parOPERATION,
                           &c.parUSER, &c.parPASSWORD, &c.prefix, &c.postfix};
  return fields[i];
}

bool Plain(const std::string& s) {
  return s.size() <= 1023 && s.find_first_of(std::string("\n\0", 2)) == std::string::npos;
}

// A value the reader takes as it is: no line end or NUL, no blank or tab at
// either end, no enclosing quotes.
std::string AsValue(std::string s) {
  for (char& c : s)
    if (c == '\r' || c == '\n' || c == '\0') c = '_';
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0]) s.back() = '_';
  return s;
}

std::string VaryCase(const std::string& key, uint8_t seed) {
  std::string out = key;
  for (size_t i = 0; i < out.size(); ++i)
    if ((seed >> (i % 8)) & 1) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
  return out;
}

void CheckUrls(const MesConfig& c) {
  char message[1024];
  std::memset(message, 'x', sizeof message);
  std::memset(MesUrl, 0, sizeof MesUrl);
  std::memset(MesSecondaryUrl, 0, sizeof MesSecondaryUrl);
  const bool ok = CopyMesUrls(c.URLAddress.c_str(), c.SecURLAddress.c_str(), message);
  FUZZ_CHECK(ok == (c.URLAddress.size() <= 255 && c.SecURLAddress.size() <= 255), "URLs of at most 255 bytes pass");
  if (!ok) {
    FUZZ_CHECK(std::strcmp(message, c.URLAddress.size() > 255 ? kMesUrlTooLong : kMesSecondUrlTooLong) == 0,
               "the message names the long URL");
    return;
  }
  FUZZ_CHECK(message[0] == '\0' && c.URLAddress == MesUrl && c.SecURLAddress == MesSecondaryUrl,
             "the URLs are copied");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzInput in(data, size);
  const uint8_t mode = in.U8();
  std::string file;
  std::string project, values[9];
  bool connect = false, scan = false;
  if (mode & 1) {
    const uint8_t flags = in.U8();
    connect = flags & 1;
    scan = flags & 2;
    project = AsValue(in.Until('\0'));
    for (std::string& v : values) v = AsValue(in.Until('\0'));
    const std::string eq = (flags & 4) ? " = " : (flags & 8) ? "\t=" : "=";
    const std::string end = (flags & 16) ? "\n" : "\r\n";
    file = "; station settings" + end + "[Other]" + end + "prefix=wrong" + end + "[" + VaryCase("MES_Interface", flags) +
           "]" + end + VaryCase("Project", flags) + eq + project + end + VaryCase("IsConnect", flags) + eq +
           (connect ? "1" : "0") + end + "IsScan" + eq + (scan ? "1" : "0") + end;
    for (int i = 0; i < 9; ++i) file += VaryCase(kTextKeys[i], static_cast<uint8_t>(flags + i)) + eq + values[i] + end;
  } else {
    file = in.Rest();
  }
  const std::string& path = fuzzsupport::WriteScratchFile("MES.ini", file.data(), file.size());

  MesConfig c;
  const bool on = LoadMesConfig(path.c_str(), c);
  FUZZ_CHECK(!c.Project.empty() && Plain(c.Project), "Project is a non-empty text of one line");
  for (int i = 0; i < 9; ++i) FUZZ_CHECK(Plain(*TextOf(c, i)), "a text holds one line of at most 1023 bytes");
  if (!on) {
    MesConfig fresh;
    fresh.Project = c.Project;
    FUZZ_CHECK(!c.IsScan, "the scanner stays off with the MES off");
    for (int i = 0; i < 9; ++i) FUZZ_CHECK(*TextOf(c, i) == *TextOf(fresh, i), "nothing else is read with the MES off");
  }
  CheckUrls(c);

  if (mode & 1) {
    FUZZ_CHECK(on == connect, "IsConnect switches the MES");
    FUZZ_CHECK(c.Project == (project.empty() ? "Project" : project.substr(0, 1023)), "Project reads back");
    if (on) {
      FUZZ_CHECK(c.IsScan == scan, "IsScan reads back");
      for (int i = 0; i < 9; ++i) FUZZ_CHECK(*TextOf(c, i) == values[i].substr(0, 1023), "every value reads back");
    }
  }
  return 0;
}
