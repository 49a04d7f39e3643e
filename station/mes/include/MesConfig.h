// "MES.ini" and the station-wide MES settings read from it at start-up.
#pragma once

#include <string>

namespace station {

// Section "MES_Interface" of "MES.ini". Written once on the window thread
// during start-up, read-only afterwards.
struct MesConfig {
  std::string Project = "Project";  // header text; an empty value keeps the default
  bool IsScan = false;              // the IMEI comes from the scanner field
  std::string URLAddress;
  std::string SecURLAddress;
  std::string parSITE;
  std::string parRESOURCE;
  std::string parOPERATION;
  std::string parUSER;
  std::string parPASSWORD;  // handed to MesStart/MesComplete; never sent, never logged
  std::string prefix;       // put before the IMEI to form the unit's ID
  std::string postfix;
};

// The station's own settings and switch.
extern MesConfig g_mesConfig;
extern bool MesOn;

// Request URLs copied by CopyMesUrls (empty until then, or when the
// configured address is empty). Every request goes to MesUrl.
constexpr unsigned kMesUrlMax = 255;
extern char MesUrl[kMesUrlMax + 1];
extern char MesSecondaryUrl[kMesUrlMax + 1];

// Reads the section from `path` (".\\MES.ini" in the station) into `config`.
// False, with nothing read, when the file cannot be opened for reading;
// false, with only Project read, when IsConnect is 0.
bool LoadMesConfig(const char* path, MesConfig& config);

// The station's call: fills g_mesConfig.
inline bool LoadMesConfig(const char* path) { return LoadMesConfig(path, g_mesConfig); }

// Checks both URLs (at most 255 bytes each) and copies them into MesUrl and
// MesSecondaryUrl. On failure `message` (a 1024-byte buffer) holds the
// reason in code page 936; on success it is empty.
bool CopyMesUrls(const char* url, const char* secondUrl, char* message);

// The two failure texts of CopyMesUrls, code page 936 bytes.
extern const char kMesUrlTooLong[];
extern const char kMesSecondUrlTooLong[];

}  // namespace station
