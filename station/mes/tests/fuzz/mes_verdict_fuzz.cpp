// The verdict on an MES reply.
// Input: a kind byte, then the ID, the operation and the reply, separated by
// NUL bytes.
// Properties: the client accepts a reply exactly when the rules do, with the
// same message; line ends anywhere in the reply change neither.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "MesClient.h"
#include "MesRules.h"

#include <string>

using namespace station;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::FuzzInput in(data, size);
  const uint8_t flags = in.U8();
  const bool start = !(flags & 1);
  const std::string id = in.Until('\0');
  const std::string operation = in.Until('\0');
  const std::string reply = in.Rest();

  std::string message;
  const bool accepted =
      JudgeMesReply(start ? MesRequestKind::Start : MesRequestKind::Complete, reply, id, operation, message);
  const mesfuzz::Verdict rule = mesfuzz::RuleVerdict(start, reply, id, operation);
  FUZZ_CHECK(accepted == rule.accepted, "accepted exactly as the rules say");
  FUZZ_CHECK(message == rule.message, "the message the rules give");
  if (!start && reply.find("<SFDM_ERROR>") != std::string::npos)
    FUZZ_CHECK(!accepted, "COMPLETE never accepts an SFDM_ERROR");

  // The same reply with line ends put in at every (flags >> 1)-th byte.
  const size_t step = 1 + (flags >> 1) % 16;
  std::string broken;
  for (size_t i = 0; i < reply.size(); ++i) {
    if (i % step == 0) broken += (i / step) % 2 ? "\r\n" : "\n";
    broken += reply[i];
  }
  std::string again;
  FUZZ_CHECK(JudgeMesReply(start ? MesRequestKind::Start : MesRequestKind::Complete, broken, id, operation, again) ==
                     accepted &&
                 again == message,
             "line ends in the reply change nothing");
  return 0;
}
