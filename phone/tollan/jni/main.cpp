/*
 * Starts tarvoMain and returns its result as the exit status.
 */
#include "tarvoMain.h"

int main() { return tarvoMain(); }
