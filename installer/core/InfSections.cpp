#include "InfSections.h"

#include "StdioFile.h"

namespace penwick {
namespace {

// A line's text for the readers: its comment removed, trimmed; a view into
// the line read, so that no line costs a copy.
CStringView InfLineText(CStringView raw) { return TrimView(StripCommentView(raw)); }

// Hands every line of the section behind the current position to `onLine`,
// without its comment and trimmed; blank and comment lines are skipped, and
// a line that starts with '[' (the next header) or the end of the file ends
// the section. A '[' inside a value does not.
template <class OnLine>
void ForEachSectionLine(OnLine onLine) {
  CStringView raw;
  while (theInfFile.ReadLine(raw)) {
    const CStringView line = InfLineText(raw);
    if (line.empty()) continue;
    if (line[0] == L'[') return;
    onLine(line);
  }
}

}  // namespace

int SeekSection(const CString& header) {
  theInfFile.SeekToBegin();
  CStringView line;
  while (theInfFile.ReadLine(line)) {
    // The header line itself: a comment or a value that mentions it is none.
    if (EqualsNoCaseAscii(InfLineText(line), header)) return 1;
  }
  return 0;
}

int ReadVersionSection(VersionSignature& signature, DriverVersionNumber& number) {
  signature.clear();
  number = DriverVersionNumber();
  if (SeekSection(L"[Version]") == 0) return -6;
  ForEachSectionLine([&](CStringView line) {
    const size_t eq = line.find(L'=');
    if (eq == CStringView::npos) return;
    // Lines are told apart by their key alone, so that a word in a value
    // (or a comment) never moves a line into the signature.
    const CStringView key = TrimView(line.substr(0, eq));
    const CStringView value = TrimView(line.substr(eq + 1));
    auto has = [&](CStringView part) { return ContainsNoCaseAscii(key, part); };
    if (has(L"CLASS") || has(L"PROVIDER") || has(L"CLASSGUID") || has(L"CATALOGFILE")) {
      AppendUpperAscii(signature, value);
    } else if (has(L"DRIVERVER")) {
      // The version follows the date; a date alone gives the lowest version.
      // Digits, dots and a comma only matter here, so case is no concern.
      const size_t comma = value.find(L',');
      number = comma == CStringView::npos ? DriverVersionNumber()
                                          : ParseDriverVersion(CString(TrimView(value.substr(comma + 1))));
    }
  });
  return 1;
}

int ReadManufacturerSection(CStringArray& values, TargetBuild build) {
  values.clear();
  if (SeekSection(L"[Manufacturer]") == 0) return 0;
  ForEachSectionLine([&](CStringView line) {
    const size_t eq = line.find(L'=');
    if (eq == CStringView::npos) return;
    CStringView value;
    if (build == TargetBuild::X64) {
      value = line.substr(eq + 1);
    } else {
      const size_t comma = line.find(L',');
      if (comma == CStringView::npos) {
        value = line.substr(eq + 1);
      } else if (comma > eq) {
        value = line.substr(eq + 1, comma - eq - 1);
      }  // a ',' before the '=' leaves the value empty
    }
    values.emplace_back(TrimView(value));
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
  ForEachSectionLine([&](CStringView line) {
    const size_t comma = line.find(L',');
    if (comma == CStringView::npos) return;
    // The hardware id is the first field; compatible ids may follow it.
    const size_t next = line.find(L',', comma + 1);
    hardwareIds.emplace_back(
        TrimView(line.substr(comma + 1, next == CStringView::npos ? CStringView::npos : next - comma - 1)));
  });
  return 1;
}

}  // namespace penwick
