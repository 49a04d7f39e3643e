// Writing and reading back a station program file with its package:
// executable image, body of CStaticDdm records, trailer (L, CRC).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace packbuild {

struct PackInput {
  const char* name;  // record name; the record carries only its key
  const unsigned char* data;
  uint64_t size;
};

struct PackSummary {
  uint64_t exeSize;
  uint32_t bodyLength;
  uint32_t crc;  // stored CRC (pack) or the trailer's (list)
  uint64_t fileSize;
};

struct ListedRecord {
  uint32_t key;
  uint32_t size;
  uint64_t offset;  // of the record header in the file
  const char* name;  // one of the station's entry names, or null
};

// Writes exe + body (the entries in order, terminator) + trailer to
// `outPath`, through a new temporary of its own beside it (TempOutputFile.h)
// renamed at the end; on any failure nothing is left at `outPath` or beside
// it. Empty string on success, else the reason.
std::string WritePackage(const char* outPath, const unsigned char* exe, uint64_t exeSize,
                         const PackInput* entries, size_t count, PackSummary* summary);

// Reads a packed file, checks its trailer and CRC and lists its records.
// Empty string when the package is sound, else the reason.
std::string ListPackage(const char* path, std::vector<ListedRecord>* records, PackSummary* summary);

// "zip.img", "AdbWinApi.dll" or "DeviceList.dat" for their keys, else null.
const char* KnownEntryName(uint32_t key);

}  // namespace packbuild
