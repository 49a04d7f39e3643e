// The service menu's modem methods, apart from their JNI wrappers: the AT
// channel, the modem interface's switch files and the radio services.
#pragma once

#include <string>

namespace modem {

inline constexpr char kAtChannel[] = "/dev/gsmmux5";
inline constexpr size_t kVersionMax = 512;

// The modem's raw reply to AT+CGMR, up to its first zero byte and at most
// 512 bytes; "" when the channel cannot be opened or read.
std::string ReadSoftwareVersion();

// 1: USB to the modem; anything else: to the application processor.
void UsbChange(int target);
// 1: enter download mode; anything else: leave it.
void DownloadModeReset(int enter);
// 1: power the modem on; anything else: off.
void ModemReset(int on);

}  // namespace modem
