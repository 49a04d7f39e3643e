// What the SIM and card-slot steps send to the modem, and the SIM switch
// file they step, as the tests expect them.
#pragma once

namespace simcommands {

inline constexpr char kCpin[] = "AT+CPIN?\r\n";
inline constexpr char kRead[] = "AT+CRSM=178,28474,7,4,28,0,\"3F007F10\"\r\n";
inline constexpr char kUpdate[] =
    "AT+CRSM=220,28474,7,4,28,\"313234ffffffffffffffffffffff068121436587f9ffffffffffffff\",\"3F007F10\"\r\n";
inline constexpr char kSgmr[] = "at+sgmr=0,1,1,\"4f07750815396885\"\r\n";
inline constexpr char kSwitch[] = "/sys/bus/platform/devices/ds_aw6332.0/usim_switch";

}  // namespace simcommands
