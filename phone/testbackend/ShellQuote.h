// Outside text placed in a shell command as one literal word.
#pragma once

#include <stddef.h>

// Writes the text in single quotes, each single quote as '\'', into out
// (terminated); the length written, or -1 when it does not fit in size.
int ShellQuote(char* out, size_t size, const char* text);
