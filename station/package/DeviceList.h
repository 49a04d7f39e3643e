// "DeviceList.dat": a short CR LF text whose identity line reads
// USB\Vid_xxxx&Pid_xxxx&Rev_xxxx.
#pragma once

#include <cstdint>

namespace station {

// 0 when the text is null or empty, else 1 after taking the vendor and
// product ids from the first "Vid_" and "Pid_". An id whose tag is missing
// or not followed by four characters is left at 0.
int ParseDeviceList(const unsigned char* text, uint32_t length);

// The ids from the last ParseDeviceList.
uint16_t DeviceListVid();
uint16_t DeviceListPid();

}  // namespace station
