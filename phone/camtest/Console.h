// The console's entry: options, start-up, the streaming cycles, the exit.
#pragma once

// The process status.
int lumetta_main(int argc, char** argv);
