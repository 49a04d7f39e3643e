// Outside text placed in a shell command as one literal word.
#pragma once

#include <string>

// The text in single quotes, each single quote written as '\''.
std::string ShellQuote(const char* text);
