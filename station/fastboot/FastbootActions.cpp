/*
 * Keeps fastboot steps in a singly linked list and runs them one at a time. The queueing functions
 * append to a list that starts with a node from AllocateAction; RunNextAction runs the head, then
 * unlinks and frees it, and FreeActions drops what was not run. The list owns its nodes and their
 * message texts, but not the data buffers they point to. It has no lock, so one thread at a time
 * may work on a list.
 */
#include "FastbootActions.h"

#include "Diagnostics.h"
#include "FastbootEngine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace station {
namespace {
// A plain pointer without synchronisation, so it has to be set before other threads can reach
// FatalHook.
FatalObserver g_fatalObserver = nullptr;

FastbootAction* LastOf(FastbootAction* first) {
  while (first->next) first = first->next;
  return first;
}

// The variable name of a "getvar:%s" command.
const char* VariableOf(const FastbootAction* action) {
  // "getvar:product" gives "product"; a command without a colon is returned whole.
  const char* colon = std::strchr(action->command, ':');
  return colon ? colon + 1 : action->command;
}

// A failed status is passed on unchanged, and a value that breaks the rule gives -1. The action's
// data is read here as the pattern text.
int CheckValue(FastbootAction* action, int status, const char* reply, bool reject) {
  if (status != 0) {
    std::fprintf(stderr, "FAILED (%s)\n", reply ? reply : "");
    return status;
  }
  const char* pattern = static_cast<const char*>(action->data);
  const char* value = reply ? reply : "";
  const char* safePattern = pattern ? pattern : "";
  bool match = MatchValue(safePattern, value) != 0;
  // Only the match is turned round: pattern "1.0*" and value "1.02" match, so a requirement
  // returns 0 and a rejection returns -1.
  if (reject) match = !match;
  if (match) {
    std::fprintf(stderr, "OKAY\n");
    return 0;
  }
  std::fprintf(stderr, "FAILED\n\n");
  std::fprintf(stderr, "Device %s is '%s'.\n", VariableOf(action), value);
  std::fprintf(stderr, "Update %s '%s'", reject ? "rejects" : "requires", safePattern);
  std::fprintf(stderr, " or '%s'", safePattern);
  std::fprintf(stderr, ".\n\n");
  return -1;
}
}  // namespace

// Returns to its caller unless the observer does not, so callers still have to handle the failure
// themselves.
void FatalHook(const char* text) {
  if (g_fatalObserver) g_fatalObserver(text);
}

void SetFatalObserver(FatalObserver observer) { g_fatalObserver = observer; }

FastbootAction* AllocateAction() {
  // Zeroed memory gives null next, message, data and result pointers; the list walk, the frees and
  // the tests before use depend on that.
  FastbootAction* a = static_cast<FastbootAction*>(std::calloc(1, sizeof(FastbootAction)));
  if (!a) FatalHook("out of memory");
  return a;
}

FastbootAction* QueueAction(FastbootAction* first, int op, const char* format, ...) {
  if (!first) return nullptr;
  FastbootAction* action = first;
  // An empty first node is filled in place, so the caller's head pointer stays valid for the first
  // action; later actions get a new node at the end.
  if (first->op != kOpEmpty) {
    action = AllocateAction();
    if (!action) return nullptr;
    LastOf(first)->next = action;
  }
  va_list ap;
  va_start(ap, format);
  // A command that does not fit is cut, but still ends with its NUL.
  std::vsnprintf(action->command, sizeof action->command, format, ap);
  va_end(ap);
  action->op = op;
  action->result = DefaultActionResult;
  return action;
}

char* FormatActionMessage(const char* format, ...) {
  char buffer[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  const size_t n = std::strlen(buffer) + 1;
  // Allocated with malloc because RunNextAction and FreeActions release the message with free. The
  // text is at most 255 characters long.
  char* copy = static_cast<char*>(std::malloc(n));
  if (!copy) return nullptr;
  std::memcpy(copy, buffer, n);
  return copy;
}

FastbootAction* QueueErase(FastbootAction* first, const char* partition) {
  FastbootAction* a = QueueAction(first, kOpCommand, "erase:%s", partition);
  if (!a) return nullptr;
  a->message = FormatActionMessage("erasing '%s'", partition);
  // The action stays queued without a message if this returns; freeing a null message later does
  // nothing.
  if (!a->message) FatalHook("out of memory");
  return a;
}

FastbootAction* QueueQuery(FastbootAction* first, const char* variable, int rejectFlag, uint32_t size,
                           void* destination) {
  // A null destination is treated as the caller's failed allocation. It is tested before queueing,
  // so no half-filled query stays in the list.
  if (!destination) {
    FatalHook("out of memory");
    return nullptr;
  }
  FastbootAction* a = QueueAction(first, kOpQuery, "getvar:%s", variable);
  if (!a) return nullptr;
  a->message = FormatActionMessage("checking %s", variable);
  if (!a->message) FatalHook("out of memory");
  // Only the pointer is kept, so the buffer must stay valid until the query has run; size includes
  // room for the NUL.
  a->data = destination;
  a->size = size;
  a->result = rejectFlag ? CheckRejects : CheckRequires;
  return a;
}

int RunNextAction(FastbootAction** head, PortSlot* slot, int slotIndex) {
  // An empty list gives -1. Otherwise the head is removed whatever its result, so a caller that
  // stops at a failure must hand the rest to FreeActions.
  if (!head || !*head) return -1;
  FastbootAction* a = *head;
  int result = -1;
  switch (a->op) {
    case kOpDownload:
    case kOpCommand: {
      const int r = a->op == kOpDownload ? FastbootDownload(slot, slotIndex, a->data, a->size)
                                         : FastbootCommand(slot, slotIndex, a->command, nullptr);
      const char* text = r != 0 ? GetFastbootError() : "";
      // The callback receives the status and decides the final result; without one the status
      // itself is returned.
      result = a->result ? a->result(a, r, text) : r;
      break;
    }
    case kOpQuery: {
      // Zeroed, so a query that writes no reply leaves an empty string for the copy below.
      char reply[kFastbootReplyMax + 1] = {};
      result = FastbootQuery(slot, slotIndex, a->command, reply);
      if (a->data && a->size > 0) {
        // The destination always ends with its NUL: a reply that does not
        // fit with it is not copied in part (a cut IMEI would look whole).
        char* out = static_cast<char*>(a->data);
        // With a size of 16, a 15-character reply is copied with its NUL, while one of 16
        // characters leaves the buffer all zero.
        if (std::strlen(reply) >= a->size) {
          std::memset(out, 0, a->size);
        } else {
          size_t n = a->size - 1;
          // The destination may be larger than the reply array; the limit keeps memcpy from
          // reading past its end.
          if (n > sizeof reply) n = sizeof reply;
          std::memcpy(out, reply, n);
          out[n] = '\0';
        }
      }
      break;
    }
    default:
      // Notices, empty and unknown actions are not run; they are dropped
      // like any other so that none runs twice.
      result = -1;
      break;
  }
  *head = a->next;
  // The head has already moved on to a->next, which must happen before the memset below wipes that
  // pointer.
  std::free(a->message);
  std::memset(a, 0, sizeof *a);
  std::free(a);
  return result;
}

void FreeActions(FastbootAction* first) {
  while (first) {
    // Read before the node is freed, since its memory may not be touched afterwards.
    FastbootAction* next = first->next;
    std::free(first->message);
    std::free(first);
    first = next;
  }
}

int DefaultActionResult(FastbootAction*, int status, const char* text) {
  if (status != 0)
    DebugOut(text ? text : "");
  else
    std::fprintf(stderr, "OKAY\n");
  return status;
}

int CheckRequires(FastbootAction* action, int status, const char* reply) {
  return CheckValue(action, status, reply, false);
}

int CheckRejects(FastbootAction* action, int status, const char* reply) {
  return CheckValue(action, status, reply, true);
}

int MatchValue(const char* pattern, const char* value) {
  if (!pattern || !value) return 0;
  const size_t n = std::strlen(pattern);
  // "ab*" compares the first two characters only. A single "*" is too short for this rule and is
  // compared literally, so it matches just the value "*".
  if (n > 1 && pattern[n - 1] == '*') return std::strncmp(pattern, value, n - 1) == 0 ? 1 : 0;
  return std::strcmp(pattern, value) == 0 ? 1 : 0;
}

}  // namespace station
