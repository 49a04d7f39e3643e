// Runs the built Lumetta as a child process: the fake camera driver
// configured from a text, the stand-in camera library found through the
// loader path (or not), the pauses recorded instead of waited for, and
// "/data" under a test root. The driver's requests, the library's calls and
// the pauses come back as one ordered log.
#pragma once

#include <string>
#include <vector>

struct ConsoleRun {
  std::vector<std::string> options;
  std::string input;
  std::string config = "node 0\n";
  std::string library_dir;  // "" : no camera library on the loader path
  std::string library_results;  // QN_OEMCAMERA_RESULTS of the child ("" : every call gives 0)
  std::string root;         // QN_DEVICE_ROOT of the child
};

struct RunResult {
  int status = -1;  // the exit status, or 128 + the signal
  std::string out;
  std::string err;
  std::vector<std::string> log;
};

RunResult RunConsole(const ConsoleRun& run);

// The folder of the stand-in library, and of its build lacking a callback.
std::string CameraLibraryDir();
std::string CameraLibraryWithoutCallbackDir();
// A file of the stored transcripts.
std::string Transcript(const std::string& name);
