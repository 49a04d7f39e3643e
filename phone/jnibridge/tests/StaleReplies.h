// Modem answers that come late, after the exchange that asked for them,
// must not be taken for the next command's answer. Each case is a run of
// calls against an answering modem; the test waits until every late answer
// is in the channel before the next call, so that it is there to be mixed
// up.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AnsweringModem.h"
#include "LogCapture.h"
#include "SeamTrace.h"

namespace stale {

constexpr char kVersion1[] = "\r\n+CGMR: W1234_V1.0.1\r\n\r\nOK\r\n";
constexpr char kVersion2[] = "\r\n+CGMR: W1234_V1.0.2\r\n\r\nOK\r\n";
constexpr char kVersion3[] = "\r\n+CGMR: W1234_V1.0.3\r\n\r\nOK\r\n";

enum Call { kVersion, kUsbToModem, kUsbToAp };

struct Step {
  Call call;
  const char* answer;
  bool late;
  // The version read's text, or the USB exchange's count line.
  std::string want;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"USB switch to the modem, then version",
       {{kUsbToModem, "OK\r\n", true, "yyyyy com_merrow_tomodem ret=-1"}, {kVersion, kVersion1, false, kVersion1}}},
      {"USB switch back, then version",
       {{kUsbToAp, "OK\r\n", true, "yyyyy com_merrow_toap ret=-1"}, {kVersion, kVersion1, false, kVersion1}}},
      {"late version, then version",
       {{kVersion, kVersion1, true, ""}, {kVersion, kVersion2, false, kVersion2}}},
      {"a modem that is always late, then one in time",
       {{kVersion, kVersion1, true, ""}, {kVersion, kVersion2, true, ""}, {kVersion, kVersion3, false, kVersion3}}},
      {"late version, then USB switch",
       {{kVersion, kVersion1, true, ""}, {kUsbToModem, "OK\r\n", true, "yyyyy com_merrow_tomodem ret=-1"}}},
  };
  return cases;
}

inline std::string CommandOf(Call c) {
  switch (c) {
    case kVersion: return "AT+CGMR\r\n";
    case kUsbToModem: return "AT+SUSB=1\r\n";
    case kUsbToAp: return "AT+SUSB=0\r\n";
  }
  return "";
}

// `version` reads the version as bytes, `usb` switches USB; both through
// the side under test. The modem must be linked at the AT channel; the
// trace and the log are the test's own.
inline void Run(const testkit::PtyModem& pty, testkit::SeamTrace& trace, testkit::LogCapture& log,
                const std::function<std::string()>& version, const std::function<void(int)>& usb) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    pty.Discard();
    std::vector<testkit::AnsweringModem::Turn> script;
    for (const Step& s : c.steps) script.push_back({CommandOf(s.call), s.answer, s.late});
    testkit::AnsweringModem modem(pty, script);
    size_t turn = 0;
    // The version read waits 100 ms for its answer: here until the modem
    // has taken the command (and answered it, unless it is late).
    trace.OnSleep([&](unsigned long long) { EXPECT_TRUE(modem.WaitTaken(turn)); });
    std::vector<std::string> got, want, commands;
    for (const Step& s : c.steps) {
      ++turn;
      log.Clear();
      if (s.call == kVersion) {
        got.push_back(version());
      } else {
        usb(s.call == kUsbToModem ? 1 : 0);
        std::string count;
        for (const auto& t : log.Texts()) {
          if (t.find(" ret=") != std::string::npos) count = t;
        }
        got.push_back(count);
      }
      want.push_back(s.want);
      commands.push_back(CommandOf(s.call));
      EXPECT_TRUE(modem.WaitAnswered(turn));
    }
    trace.OnSleep(nullptr);
    EXPECT_EQ(got, want);
    EXPECT_EQ(modem.Received(), commands);
  }
}

}  // namespace stale
