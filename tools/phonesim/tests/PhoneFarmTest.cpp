// Control lines that would make a phone answer what no boot loader can: a
// reply is at most 64 bytes ("OKAY" or "FAIL" and 60 more), and a list line
// is one whole line.
#include "PhoneFarm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Last(const std::string& reply) {
  const size_t end = reply.rfind('\n', reply.size() - 2);
  return reply.substr(end == std::string::npos ? 0 : end + 1);
}

TEST(PhoneFarm, RepliesFitInOneBootLoaderTransfer) {
  const std::string sixty(60, '7');
  struct Case {
    const char* what;
    std::string line;
    bool ok;
  } cases[] = {
      {"IMEI of 60 characters", "add A imei=" + sixty, true},
      {"IMEI of 61 characters", "add B imei=" + sixty + "7", false},
      {"IMEI with a control character", "add C imei=86\x01" "0", false},
      {"IMEI with a NUL", "add D imei=86" + std::string(1, '\0') + "0", false},
      {"serial of 60 characters", "add " + std::string(60, 'S'), true},
      {"serial of 61 characters", "add " + std::string(61, 'T'), false},
      {"FAIL text of 60 characters", "fault A fail getvar " + std::string(30, 'x') + " " + std::string(29, 'y'), true},
      {"FAIL text of 61 characters", "fault A fail getvar " + std::string(61, 'x'), false},
      {"FAIL text with a control character", "fault A fail getvar no\x02pe", false},
  };
  phonesim::PhoneFarm farm;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string reply = farm.Execute(c.line);
    EXPECT_EQ(Last(reply).compare(0, 2, "OK") == 0, c.ok) << reply;
  }
  const std::string list = farm.Execute("list");
  EXPECT_NE(list.find("imei=" + sixty + " "), std::string::npos) << list;
  EXPECT_EQ(list.substr(list.size() - 3), "OK\n");
}

}  // namespace
