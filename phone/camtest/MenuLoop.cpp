#include "MenuLoop.h"

#include <device/Sleep.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Actions.h"
#include "Controls.h"
#include "MenuChoice.h"
#include "MenuPrint.h"
#include "MenuTables.h"
#include "Streams.h"

namespace {

const unsigned long long kPauseMicros = 1000000;

enum class LoopEnd { kExit, kRestart };

// Whether someone may be waiting for the prompt before answering it: a
// terminal, a pipe or a socket, not a file or /dev/null.
bool PromptAwaited() {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0) return true;
  return isatty(STDOUT_FILENO) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

// One input character; the end of input (or a read error) reads as the
// choice that stops the preview and ends the console. The prompt, which has
// no line end, is pushed out first where it is awaited.
bool ReadChoice(int* character) {
  static const bool awaited = PromptAwaited();
  char line[3];
  if (awaited) fflush(stdout);
  if (!fgets(line, sizeof line, stdin)) return false;
  *character = static_cast<unsigned char>(line[0]);
  return true;
}

LoopEnd MenuLoop() {
  int current = kMenuMain;
  for (;;) {
    print_menu(current);
    int character = 0, action = kActionNone, value = 0;
    int next = current;
    if (ReadChoice(&character)) {
      next = next_menu(current, character, &action, &value);
    } else {
      action = kActionExit;
    }
    if (action == kActionExit || action == kActionResolution) {
      if (stream_off() != 0) return LoopEnd::kExit;
      if (action == kActionResolution) set_resolution(value);
      device::SleepMicros(kPauseMicros);
      stop_preview();
      return action == kActionResolution ? LoopEnd::kRestart : LoopEnd::kExit;
    }
    if (action != kActionNone) {
      int result = perform_action(action, value);
      if (is_snapshot_action(action) && result < 0) return LoopEnd::kExit;
      device::SleepMicros(kPauseMicros);
    }
    if (next != kMenuStay) current = next;
  }
}

}  // namespace

int print_menu(int menu) {
  if (menu != kMenuZoom) {
    print_menu_text(menu);
  } else if (read_current_zoom() == 0) {
    print_zoom_menu(control_levels.zoom, zoom_range.minimum, zoom_range.maximum);
  }
  return 0;
}

void run_streaming_cycles() {
  for (;;) {
    if (start_preview() != 0) return;
    if (stream_on() != 0) return;
    init_control_ranges();
    if (MenuLoop() != LoopEnd::kRestart) return;
  }
}
