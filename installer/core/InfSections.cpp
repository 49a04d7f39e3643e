/*
 * Reads the parts of an INF that decide whether and for which devices a driver is installed, all
 * through the shared theInfFile and its current position. SeekSection rewinds and stops just
 * behind a header line, and ForEachSectionLine consumes the lines from there, so the two must run
 * in that order with no other read between them. A value from ReadManufacturerSection goes into
 * ReadModelsSection, which builds the section header from it and gathers the ids.
 */
#include "InfSections.h"

#include "StdioFile.h"

namespace penwick {
namespace {

// Hands every line of the section behind the current position to `onLine`,
// trimmed; blank and comment lines are skipped, and a line holding '[' or
// the end of the file ends the section.
template <class OnLine>
void ForEachSectionLine(OnLine onLine) {
  CString raw;
  while (theInfFile.ReadString(raw)) {
    const CString line = Trim(raw);
    if (line.empty() || line[0] == L';') continue;
    if (Contains(line, L"[")) return;
    onLine(line);
  }
}

}  // namespace

int SeekSection(const CString& header) {
  theInfFile.SeekToBegin();
  const CString wanted = ToUpperAscii(header);
  CString line;
  while (theInfFile.ReadString(line)) {
    if (Contains(ToUpperAscii(line), wanted)) return 1;
  }
  return 0;
}

int ReadVersionSection(VersionSignature& signature, DriverVersionNumber& number) {
  signature.clear();
  number = DriverVersionNumber();
  if (SeekSection(L"[Version]") == 0) return -6;
  ForEachSectionLine([&](const CString& trimmed) {
    const CString line = ToUpperAscii(trimmed);
    const size_t eq = line.find(L'=');
    if (eq == CString::npos) return;
    // The words are looked for in the whole line, value included. Class=Usb followed by
    // Provider=%P% gives the signature USB%P%.
    if (Contains(line, L"CLASS") || Contains(line, L"PROVIDER") || Contains(line, L"CLASSGUID") ||
        Contains(line, L"CATALOGFILE")) {
      signature += Trim(line.substr(eq + 1));
    } else if (Contains(line, L"DRIVERVER")) {
      const size_t comma = line.find(L',');
      number = ParseDriverVersion(Trim(comma == CString::npos ? line : line.substr(comma + 1)));
    }
  });
  return 1;
}

int ReadManufacturerSection(CStringArray& values, TargetBuild build) {
  values.clear();
  if (SeekSection(L"[Manufacturer]") == 0) return 0;
  ForEachSectionLine([&](const CString& line) {
    const size_t eq = line.find(L'=');
    if (eq == CString::npos) return;
    CString value;
    // For %M%=Models,NTamd64 x64 keeps "Models,NTamd64", which ModelsSectionHeader splits later;
    // x86 takes just "Models".
    if (build == TargetBuild::X64) {
      value = line.substr(eq + 1);
    } else {
      const size_t comma = line.find(L',');
      if (comma == CString::npos) {
        value = line.substr(eq + 1);
      } else if (comma > eq) {
        value = line.substr(eq + 1, comma - eq - 1);
      }  // a ',' before the '=' leaves the value empty
    }
    values.push_back(Trim(value));
  });
  return 1;
}

CString ModelsSectionHeader(const CString& value, TargetBuild build) {
  if (build == TargetBuild::X86) return L"[" + value + L"]";
  const CString upper = ToUpperAscii(value);
  CStringArray fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = upper.find(L',', start);
    fields.push_back(Trim(upper.substr(start, comma == CString::npos ? CString::npos : comma - start)));
    if (comma == CString::npos) break;
    start = comma + 1;
  }
  const CString* decoration = nullptr;
  for (size_t i = 1; i < fields.size(); ++i) {
    // A later match replaces an earlier one. "Models,NTx86,NTamd64" becomes [MODELS.NTAMD64];
    // upper case does no harm, as SeekSection ignores case.
    if (Contains(fields[i], L"AMD64")) decoration = &fields[i];
  }
  if (!decoration) return L"[]";
  return L"[" + fields[0] + L"." + *decoration + L"]";
}

int ReadModelsSection(const CString& value, CStringArray& hardwareIds, TargetBuild build) {
  if (SeekSection(ModelsSectionHeader(value, build)) == 0) return 0;
  ForEachSectionLine([&](const CString& line) {
    const size_t comma = line.find(L',');
    if (comma == CString::npos) return;
    // %D%=Inst,USB\VID_0001 adds USB\VID_0001.
    hardwareIds.push_back(Trim(line.substr(comma + 1)));
  });
  return 1;
}

}  // namespace penwick
