// Test control of the stand-in system properties.
#pragma once

namespace standin {

// Uses this folder in place of QN_PROPERTY_DIR (nullptr: back to it).
void SetPropertyDir(const char* dir);
// Forgets the in-process values (used when no folder is named).
void ClearInProcessProperties();

}  // namespace standin
