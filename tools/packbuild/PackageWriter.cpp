#include "PackageWriter.h"

#include "Crc32.h"
#include "Package.h"
#include "StaticDdm.h"
#include "TempOutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace packbuild {

using station::CStaticDataItem;
using station::CStaticDdm;

namespace {

struct BodySink {
  std::FILE* file;
  uint32_t crc;
  uint64_t written;
};

// Writes the body while it is serialised and keeps its CRC on the way, so
// the image is passed over once and never copied.
uint32_t SinkWriter(const void* source, uint32_t count, void* context) {
  auto* s = static_cast<BodySink*>(context);
  // Only the bytes really written are counted, so a short write shows up later as a total that
  // differs from the expected body length.
  const size_t n = std::fwrite(source, 1, count, s->file);
  s->crc = station::Crc32Update(source, n, s->crc);
  s->written += n;
  return static_cast<uint32_t>(n);
}

// Goes byte by byte so the layout does not depend on the host: 0x12345678 is stored as 78 56 34
// 12.
void PutLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t GetLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

std::string SysError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

// A record holds a key and no name, so the known names are hashed again and compared.
const char* KnownEntryName(uint32_t key) {
  for (const char* n : {station::kImageName, station::kLibraryName, station::kDeviceListName})
    if (station::NameKey(n) == key) return n;
  return nullptr;
}

std::string WritePackage(const char* outPath, const unsigned char* exe, uint64_t exeSize,
                         const PackInput* entries, size_t count, PackSummary* summary) {
  if (!outPath || !*outPath) return "no output path";
  CStaticDdm list;
  uint64_t bodyLength = 8;
  for (size_t i = 0; i < count; ++i) {
    const PackInput& e = entries[i];
    if (e.size > 0xFFFFFFFFu) return std::string(e.name) + " is larger than a record can hold (4 GiB - 1)";
    auto* item = new CStaticDataItem;
    item->SetByName(e.data, static_cast<uint32_t>(e.size), e.name);
    list.Append(item);
    bodyLength += e.size + 8;
  }
  if (bodyLength != list.GetSerializedSize() || bodyLength > 0xFFFFFFFFu)
    return "package body is larger than the trailer can describe (4 GiB - 1)";

  TempOutputFile out;
  if (std::string why = out.Create(outPath); !why.empty()) return why;
  std::FILE* f = out.file();
  if (exeSize && std::fwrite(exe, 1, exeSize, f) != exeSize) return SysError("cannot write", out.path());
  BodySink sink{f, station::kPackageCrcStart, 0};
  list.Serialize(SinkWriter, &sink);
  if (sink.written != bodyLength || std::ferror(f)) return SysError("cannot write", out.path());
  unsigned char trailer[8];
  PutLe32(trailer, static_cast<uint32_t>(bodyLength));
  PutLe32(trailer + 4, sink.crc);
  if (std::fwrite(trailer, 1, 8, f) != 8) return SysError("cannot write", out.path());
  if (std::string why = out.Commit(); !why.empty()) return why;

  if (summary) *summary = PackSummary{exeSize, static_cast<uint32_t>(bodyLength), sink.crc, exeSize + bodyLength + 8};
  return {};
}

std::string ListPackage(const char* path, std::vector<ListedRecord>* records, PackSummary* summary) {
  if (records) records->clear();
  const std::string cannotRead = std::string("cannot read ") + (path ? path : "(null)");
#ifndef _WIN32
  // A FIFO or a device is refused before anything opens it (the reader
  // refuses them too, without waiting, but cannot say why).
  struct stat st {};
  if (path && ::stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return cannotRead + ": not a regular file";
#endif
  size_t length = 0;
  unsigned char* raw = station::ReadWholeFile(path, &length);
  if (!raw) return cannotRead;
  std::unique_ptr<unsigned char, void (*)(void*)> buffer(raw, std::free);
  if (length < 8) return "file is shorter than a trailer";
  const unsigned char* trailer = raw + length - 8;
  const uint32_t bodyLength = GetLe32(trailer);
  const uint32_t stored = GetLe32(trailer + 4);
  if (summary) *summary = PackSummary{length - 8 - bodyLength, bodyLength, stored, length};
  if (static_cast<uint64_t>(length) - 8 < bodyLength)
    return "trailer body length " + std::to_string(bodyLength) + " exceeds the file";
  const unsigned char* body = trailer - bodyLength;
  const uint32_t crc = station::Crc32Update(body, bodyLength, station::kPackageCrcStart);
  if (crc != stored) {
    char why[96];
    std::snprintf(why, sizeof why, "body CRC 0x%08X differs from the trailer's 0x%08X", crc, stored);
    return why;
  }
  CStaticDdm list;
  if (list.Load(body, bodyLength) == 0) return "body does not load (record or terminator cut off)";
  uint64_t offset = static_cast<uint64_t>(body - raw);
  for (CStaticDataItem* i = list.GetFirst(); i; i = list.GetNext(i)) {
    if (records) records->push_back(ListedRecord{i->GetKey(), i->GetSize(), offset, KnownEntryName(i->GetKey())});
    offset += i->GetSerializedSize();
  }
  return {};
}

}  // namespace packbuild
