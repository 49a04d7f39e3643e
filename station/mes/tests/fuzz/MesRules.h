// The MES rules as the station applies them, written out plainly for the
// fuzz targets to hold the client's code against: the verdict on a reply,
// and the reading of a form body.
#pragma once

#include <string>
#include <vector>

namespace mesfuzz {

inline std::string Without(const std::string& text, const std::string& what) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, what.size(), what) == 0) {
      i += what.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

struct Verdict {
  bool accepted;
  std::string message;
};

// START accepts DATE_TIME, or an SFDM_ERROR that holds the quoted operation
// exactly twice, the quoted ID and 13961; COMPLETE accepts DATE_TIME only.
inline Verdict RuleVerdict(bool start, const std::string& reply, const std::string& id, const std::string& op) {
  const std::string text = Without(Without(reply, "\n"), "\r");
  if (text.find("<SFDM_ERROR>") != std::string::npos) {
    const std::string quoted = "\"" + op + "\"";
    size_t count = 0;
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + quoted.size())) ++count;
    if (start && count == 2 && text.find("\"" + id + "\"") != std::string::npos &&
        text.find("13961") != std::string::npos)
      return {true, id};
    std::string m = text;
    for (const char* tag : {"<SFDM_ERROR>", "</SFDM_ERROR>", "<MESSAGE>", "</MESSAGE>"}) m = Without(m, tag);
    return {false, m};
  }
  const size_t open = text.find("<DATE_TIME>");
  const size_t close = text.find("</DATE_TIME>");
  if (open != std::string::npos && close != std::string::npos && open < close)
    return {true, id + "," + text.substr(open + 11, close - open - 11)};
  return {false, text};
}

struct FormField {
  std::string name;
  std::string value;
};

// application/x-www-form-urlencoded as a server reads it: fields split at
// '&', name and value at the first '=', '+' a blank, %XX a byte.
inline std::string FormDecode(const std::string& s) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

inline std::vector<FormField> FormFields(const std::string& body) {
  std::vector<FormField> fields;
  size_t start = 0;
  for (;;) {
    const size_t amp = body.find('&', start);
    const std::string part = body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    const size_t eq = part.find('=');
    fields.push_back({FormDecode(part.substr(0, eq)), eq == std::string::npos ? "" : FormDecode(part.substr(eq + 1))});
    if (amp == std::string::npos) return fields;
    start = amp + 1;
  }
}

// The document's markup read back: the tags in order, and the text after
// each tag up to the next '<'.
struct Markup {
  std::vector<std::string> tags;
  std::vector<std::string> texts;
  bool wellFormed = true;
};

inline Markup ReadMarkup(const std::string& doc) {
  Markup m;
  size_t at = 0;
  if (!doc.empty() && doc[0] != '<') m.wellFormed = false;
  while (at < doc.size()) {
    const size_t open = doc.find('<', at);
    if (open == std::string::npos) break;
    const size_t close = doc.find('>', open);
    if (close == std::string::npos) {
      m.wellFormed = false;
      break;
    }
    m.tags.push_back(doc.substr(open, close - open + 1));
    const size_t next = doc.find('<', close);
    m.texts.push_back(doc.substr(close + 1, (next == std::string::npos ? doc.size() : next) - close - 1));
    at = close + 1;
  }
  return m;
}

// Trailing spaces, tabs and line ends removed.
inline std::string TrimmedRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || (s.back() >= '\t' && s.back() <= '\r'))) s.pop_back();
  return s;
}

}  // namespace mesfuzz
