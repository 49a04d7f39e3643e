// Result files of the Wi-Fi tools: a command writes the file, the lines
// holding a pattern are copied to the caller, the file is removed.
#pragma once

#include <stdio.h>

// The callers' text buffers carry no size; this is the size they must
// have. Lines that would not fit whole (with the terminator) are dropped.
inline constexpr int kWifiResultCapacity = 1024;

extern "C" {
// Appends every line (or 127-character piece of a line) holding the
// pattern to out, terminated after each; out is left alone when none does.
void wifi_grep_lines(char* out, FILE* stream, const char* pattern);
}

// Runs the command, collects the pattern's lines of the result file into
// out and runs the removal command; -1 ("open file error") when the file
// cannot be opened, the removal then not run.
int WifiReadResult(const char* command, const char* resultFile, const char* pattern, const char* removal,
                   char* out);
