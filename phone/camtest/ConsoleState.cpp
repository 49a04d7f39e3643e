#include "ConsoleState.h"

ConsoleSettings console_settings;
CameraDevice camera_device;

// In the program's dynamic symbol table (see CMakeLists.txt).
extern "C" {
int eventfd = -1;
int frame_thread = 0;
}
