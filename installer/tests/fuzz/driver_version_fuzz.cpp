// DriverVer versions: parsing and comparison.
// Input: up to three version texts separated by NUL bytes.
// Properties: a text reads as up to four dot-separated fields of leading
// digits (saturating at 2^32 - 1, reading ending at the first field not
// followed by '.'); the comparison is the field-by-field order of those
// fields, and so a total order (reflexive, antisymmetric, transitive) in
// which == and < agree with it; a version written out reads back the same.
#include "DriverVersion.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include <array>
#include <cstdint>
#include <string>

using namespace penwick;

namespace {

using Fields = std::array<uint32_t, 4>;

Fields ByTheRule(const std::string& text) {
  Fields f{0, 0, 0, 0};
  size_t pos = 0;
  for (size_t i = 0; i < 4; ++i) {
    uint64_t v = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      v = v * 10 + static_cast<uint64_t>(text[pos] - '0');
      if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
      ++pos;
      ++digits;
    }
    f[i] = static_cast<uint32_t>(v);
    if (digits == 0 || pos >= text.size() || text[pos] != '.') break;
    ++pos;
  }
  return f;
}

Fields Of(const DriverVersionNumber& v) { return {v.field[0], v.field[1], v.field[2], v.field[3]}; }

int Sign(int x) { return x < 0 ? -1 : x > 0 ? 1 : 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzInput in(data, size);
  std::string texts[3];
  DriverVersionNumber v[3];
  for (int i = 0; i < 3; ++i) {
    texts[i] = in.Until('\0');
    v[i] = ParseDriverVersion(Widen(texts[i]));
    FUZZ_CHECK(Of(v[i]) == ByTheRule(texts[i]), "a version reads field by field");
    FUZZ_CHECK(Of(ParseDriverVersion(Widen(ToString(v[i])))) == Of(v[i]), "a written version reads back");
  }
  for (int i = 0; i < 3; ++i) {
    FUZZ_CHECK(CompareDriverVersions(v[i], v[i]) == 0 && v[i] == v[i] && !(v[i] < v[i]), "reflexive");
    for (int j = 0; j < 3; ++j) {
      const int c = Sign(CompareDriverVersions(v[i], v[j]));
      const Fields a = Of(v[i]), b = Of(v[j]);
      FUZZ_CHECK(c == (a < b ? -1 : a > b ? 1 : 0), "the order is the field-by-field order");
      FUZZ_CHECK(c == -Sign(CompareDriverVersions(v[j], v[i])), "antisymmetric");
      FUZZ_CHECK((v[i] == v[j]) == (c == 0) && (v[i] < v[j]) == (c < 0), "== and < follow the comparison");
      for (int k = 0; k < 3; ++k) {
        if (c <= 0 && CompareDriverVersions(v[j], v[k]) <= 0)
          FUZZ_CHECK(CompareDriverVersions(v[i], v[k]) <= 0, "transitive");
      }
    }
  }
  return 0;
}
