// The streaming cycle and the menu loop.
#pragma once

// Prints a menu; the zoom menu reads the current zoom first.
int print_menu(int menu);

// Starts the preview and runs the menus until the console is to end:
// action 1, the end of standard input, or a failed start, stop or
// snapshot. The preview is torn down where that is done.
void run_streaming_cycles();
