// The menu actions 3 to 36 (1 and 2 end or restart the menu loop, see
// MenuLoop.cpp).
#pragma once

// The action's result: the controls' results are not examined; a snapshot
// action's negative result ends the program.
int perform_action(int action, int value);
bool is_snapshot_action(int action);
