#include "InfSections.h"

#include "StdioFile.h"

namespace penwick {
namespace {

// A line's text for the readers: its comment removed, trimmed.
CString InfLineText(const CString& raw) { return Trim(StripComment(raw)); }

// Hands every line of the section behind the current position to `onLine`,
// without its comment and trimmed; blank and comment lines are skipped, and
// a line that starts with '[' (the next header) or the end of the file ends
// the section. A '[' inside a value does not.
template <class OnLine>
void ForEachSectionLine(OnLine onLine) {
  CString raw;
  while (theInfFile.ReadString(raw)) {
    const CString line = InfLineText(raw);
    if (line.empty()) continue;
    if (line[0] == L'[') return;
    onLine(line);
  }
}

}  // namespace

int SeekSection(const CString& header) {
  theInfFile.SeekToBegin();
  CString line;
  while (theInfFile.ReadString(line)) {
    // The header line itself: a comment or a value that mentions it is none.
    if (EqualsNoCaseAscii(InfLineText(line), header)) return 1;
  }
  return 0;
}

int ReadVersionSection(VersionSignature& signature, DriverVersionNumber& number) {
  signature.clear();
  number = DriverVersionNumber();
  if (SeekSection(L"[Version]") == 0) return -6;
  ForEachSectionLine([&](const CString& text) {
    const CString line = ToUpperAscii(text);
    const size_t eq = line.find(L'=');
    if (eq == CString::npos) return;
    // Lines are told apart by their key alone, so that a word in a value
    // (or a comment) never moves a line into the signature.
    const CString key = Trim(line.substr(0, eq));
    const CString value = Trim(line.substr(eq + 1));
    if (Contains(key, L"CLASS") || Contains(key, L"PROVIDER") || Contains(key, L"CLASSGUID") ||
        Contains(key, L"CATALOGFILE")) {
      signature += value;
    } else if (Contains(key, L"DRIVERVER")) {
      // The version follows the date; a date alone gives the lowest version.
      const size_t comma = value.find(L',');
      number = comma == CString::npos ? DriverVersionNumber() : ParseDriverVersion(Trim(value.substr(comma + 1)));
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
    // The hardware id is the first field; compatible ids may follow it.
    const size_t next = line.find(L',', comma + 1);
    hardwareIds.push_back(Trim(line.substr(comma + 1, next == CString::npos ? CString::npos : next - comma - 1)));
  });
  return 1;
}

}  // namespace penwick
