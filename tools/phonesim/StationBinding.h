// Binds the station's USB table to our stand-in library: the loopback
// client linked in natively, AdbWinApi.dll (beside the program) under
// Windows. For tests and benchmarks that drive the simulator.
#pragma once

namespace phonesim {

bool BindStandInLibrary();
void UnbindStandInLibrary();

}  // namespace phonesim
