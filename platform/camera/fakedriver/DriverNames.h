// Names in the fake driver's log and configuration: controls, errors and
// four-character codes.
#pragma once

#include <stdint.h>

#include <string>

namespace fakecam {

std::string ControlName(uint32_t id);    // "BRIGHTNESS", "PRIVATE+6", "0x..."
bool ControlId(const std::string& name, uint32_t* id);
std::string ErrorName(int error);        // "EINVAL", or the number
bool ErrorNumber(const std::string& name, int* error);
std::string FourCc(uint32_t code);       // "NV21"
bool FourCcCode(const std::string& text, uint32_t* code);

}  // namespace fakecam
