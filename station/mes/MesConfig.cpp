/*
 * Reads the MES settings from a profile file and keeps the two request URLs in global buffers.
 * LoadMesConfig fills only the caller's MesConfig; the URLs reach the buffers through a separate
 * call to CopyMesUrls.
 */
#include "MesConfig.h"

#include "PrivateProfile.h"

#include <cstring>

namespace station {

MesConfig g_mesConfig;
bool MesOn = false;
char MesUrl[kMesUrlMax + 1];
char MesSecondaryUrl[kMesUrlMax + 1];

// "MES接口的URL（第一个参数）过长，超过255个字节。"
const char kMesUrlTooLong[] =
    "MES\xBD\xD3\xBF\xDA\xB5\xC4URL\xA3\xA8\xB5\xDA\xD2\xBB\xB8\xF6\xB2\xCE\xCA\xFD\xA3\xA9\xB9\xFD\xB3\xA4\xA3"
    "\xAC\xB3\xAC\xB9\xFD"
    "255\xB8\xF6\xD7\xD6\xBD\xDA\xA1\xA3";
// "附属服务器接口的URL（第二个参数）过长，超过255个字节。"
const char kMesSecondUrlTooLong[] =
    "\xB8\xBD\xCA\xF4\xB7\xFE\xCE\xF1\xC6\xF7\xBD\xD3\xBF\xDA\xB5\xC4URL\xA3\xA8\xB5\xDA\xB6\xFE\xB8\xF6\xB2\xCE"
    "\xCA\xFD\xA3\xA9\xB9\xFD\xB3\xA4\xA3\xAC\xB3\xAC\xB9\xFD"
    "255\xB8\xF6\xD7\xD6\xBD\xDA\xA1\xA3";

namespace {

constexpr const char* kSection = "MES_Interface";
constexpr DWORD kValueSize = 1024;

std::string ReadText(const char* key, const char* defaultValue, const char* path) {
  char buffer[kValueSize] = {};
  ReadProfileString(kSection, key, defaultValue, buffer, kValueSize, path);
  return buffer;
}

}  // namespace

// False means either an unreadable file or IsConnect being 0 or absent. In the second case Project
// may already have been set, while the other fields keep their former values.
bool LoadMesConfig(const char* path, MesConfig& config) {
  if (!path || !ProfileFileReadable(path)) return false;

  std::string project = ReadText("Project", "Project", path);
  // An empty result leaves the caller's earlier project name in place.
  if (!project.empty()) config.Project = project;
  if (ReadProfileInt(kSection, "IsConnect", 0, path) == 0) return false;

  config.IsScan = ReadProfileInt(kSection, "IsScan", 0, path) != 0;
  config.URLAddress = ReadText("URLAddress", "", path);
  config.SecURLAddress = ReadText("SecURLAddress", "", path);
  config.parSITE = ReadText("parSITE", "", path);
  config.parRESOURCE = ReadText("parRESOURCE", "", path);
  config.parOPERATION = ReadText("parOPERATION", "", path);
  config.parUSER = ReadText("parUSER", "", path);
  config.parPASSWORD = ReadText("parPASSWORD", "", path);
  config.prefix = ReadText("prefix", "", path);
  config.postfix = ReadText("postfix", "", path);
  return true;
}

// Both lengths are checked before either copy, so a refusal changes neither buffer. A null or
// empty URL keeps the one stored before. The message buffer, if given, must have room for the
// longer error text.
bool CopyMesUrls(const char* url, const char* secondUrl, char* message) {
  const size_t l1 = url ? std::strlen(url) : 0;
  const size_t l2 = secondUrl ? std::strlen(secondUrl) : 0;
  if (l1 > kMesUrlMax) {
    if (message) std::strcpy(message, kMesUrlTooLong);
    return false;
  }
  if (l2 > kMesUrlMax) {
    if (message) std::strcpy(message, kMesSecondUrlTooLong);
    return false;
  }
  // The extra byte is the NUL; a URL of exactly kMesUrlMax bytes just fits.
  if (l1 > 0) std::memcpy(MesUrl, url, l1 + 1);
  if (l2 > 0) std::memcpy(MesSecondaryUrl, secondUrl, l2 + 1);
  if (message) message[0] = '\0';
  return true;
}

}  // namespace station
