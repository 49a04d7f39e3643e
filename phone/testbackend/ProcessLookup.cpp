// find_pid_by_name: the first process under /proc whose status name
// agrees with the given name over at most 12 characters.
#include "Export.h"

#include <device/Path.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

FT_EXPORT int find_pid_by_name(const char* name) {
  DIR* dir = device::Opendir("/proc");
  if (!dir) {
    fputs("Cannot open /proc\n", stderr);
    return 0;
  }
  // Stays 0 when nothing matches, the same result as when /proc cannot be opened.
  int pid = 0;
  while (dirent* entry = readdir(dir)) {
    const char* d = entry->d_name;
    if (strcmp(d, "..") == 0 || d[0] < '0' || d[0] > '9') continue;
    char path[300];
    snprintf(path, sizeof path, "/proc/%s/status", d);
    FILE* f = device::Fopen(path, "r");
    // A process can end between the listing and this open; it is skipped and the search goes on.
    if (!f) continue;
    char line[256];
    char* got = fgets(line, 255, f);
    fclose(f);
    if (!got) continue;
    char word[256];
    // Skips the label of the first line and takes the next word, so a name containing a space is
    // compared only up to that space.
    if (sscanf(line, "%*s %255s", word) != 1) continue;
    if (strncmp(word, name, 12) == 0) {
      pid = static_cast<int>(strtol(d, nullptr, 10));
      break;
    }
  }
  closedir(dir);
  return pid;
}
