/*
 * Converts between numbers and text for V4L2 controls, errno values and four-character codes.
 * Controls and errors have one table each, searched in both directions, so a new entry works both
 * ways at once. A number outside the tables still gets a printable text, while an unknown name
 * returns false and leaves the output untouched.
 */
#include "DriverNames.h"

#include <errno.h>
#include <linux/videodev2.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace fakecam {

namespace {

const std::pair<uint32_t, const char*> kControls[] = {
    {V4L2_CID_BRIGHTNESS, "BRIGHTNESS"},
    {V4L2_CID_CONTRAST, "CONTRAST"},
    {V4L2_CID_SATURATION, "SATURATION"},
    {V4L2_CID_EXPOSURE, "EXPOSURE"},
    {V4L2_CID_AUTO_WHITE_BALANCE, "AUTO_WHITE_BALANCE"},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "WHITE_BALANCE_TEMPERATURE"},
    {V4L2_CID_SHARPNESS, "SHARPNESS"},
    {V4L2_CID_POWER_LINE_FREQUENCY, "POWER_LINE_FREQUENCY"},
    {V4L2_CID_EXPOSURE_AUTO, "EXPOSURE_AUTO"},
    {V4L2_CID_EXPOSURE_AUTO_PRIORITY, "EXPOSURE_AUTO_PRIORITY"},
    {V4L2_CID_ZOOM_ABSOLUTE, "ZOOM_ABSOLUTE"},
    {V4L2_CID_FOCUS_AUTO, "FOCUS_AUTO"},
};

const std::pair<int, const char*> kErrors[] = {
    {EINVAL, "EINVAL"}, {EIO, "EIO"},       {ENOMEM, "ENOMEM"}, {EBUSY, "EBUSY"},
    {ENOENT, "ENOENT"}, {EMFILE, "EMFILE"}, {ENODEV, "ENODEV"}, {EFAULT, "EFAULT"},
    {EPERM, "EPERM"},   {EAGAIN, "EAGAIN"}, {ENOTTY, "ENOTTY"}, {ERANGE, "ERANGE"},
};

const char kPrivate[] = "PRIVATE+";

}  // namespace

std::string ControlName(uint32_t id) {
  for (const auto& c : kControls)
    if (c.first == id) return c.second;
  // Private controls are named by their distance from the base, 0 to 255: base + 12 gives
  // "PRIVATE+12".
  if (id >= V4L2_CID_PRIVATE_BASE && id < V4L2_CID_PRIVATE_BASE + 256)
    return kPrivate + std::to_string(id - V4L2_CID_PRIVATE_BASE);
  // Room for "0x", eight digits and the ending zero, 11 bytes in all.
  char text[16];
  snprintf(text, sizeof text, "0x%08x", id);
  return text;
}

bool ControlId(const std::string& name, uint32_t* id) {
  for (const auto& c : kControls) {
    if (name == c.second) {
      *id = c.first;
      return true;
    }
  }
  // sizeof counts the ending zero, so one less gives the 8 characters of the prefix.
  if (name.compare(0, sizeof kPrivate - 1, kPrivate) == 0) {
    char* end = nullptr;
    unsigned long n = strtoul(name.c_str() + sizeof kPrivate - 1, &end, 10);
    // The number must run to the end of the name and stay below 256: "PRIVATE+6x" and
    // "PRIVATE+256" are both refused.
    if (*end == '\0' && n < 256) {
      *id = V4L2_CID_PRIVATE_BASE + static_cast<uint32_t>(n);
      return true;
    }
  }
  return false;
}

std::string ErrorName(int error) {
  for (const auto& e : kErrors)
    if (e.first == error) return e.second;
  return "errno " + std::to_string(error);
}

bool ErrorNumber(const std::string& name, int* error) {
  for (const auto& e : kErrors) {
    if (name == e.second) {
      *error = e.first;
      return true;
    }
  }
  return false;
}

std::string FourCc(uint32_t code) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    // The lowest byte comes first, matching the order in which v4l2_fourcc packs the characters.
    char c = static_cast<char>((code >> (8 * i)) & 0xff);
    // A byte outside printable ASCII becomes '?', so the text keeps its four characters but no
    // longer leads back to the same code.
    text += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return text;
}

bool FourCcCode(const std::string& text, uint32_t* code) {
  if (text.size() != 4) return false;
  *code = v4l2_fourcc(text[0], text[1], text[2], text[3]);
  return true;
}

}  // namespace fakecam
