// The graphics layer beneath the display test patterns: the framebuffer,
// mapped as three pages of 16-bit RGB 5-6-5 pixels. Process-wide, for one
// caller at a time.
#pragma once

#include "Export.h"

#include <linux/fb.h>
#include <stdint.h>

struct GrSurface {
  int version;  // always 32
  int width;    // xres
  int height;   // yres
  int stride;   // pixels per row
  uint16_t* data;
  unsigned char format;  // 4: 16-bit RGB 5-6-5
};

namespace graphics {
inline constexpr int kPages = 3;
// The page records (all share the first page's stride).
GrSurface* Pages();
// The variable screen information as last read and changed.
fb_var_screeninfo& VarInfo();
// True while the framebuffer is open and mapped.
bool IsOpen();
// Vendor framebuffer request, given the variable information; result unused.
void VendorRequest(unsigned long request);
// Shows page 0.
void SetActiveFramebuffer();
// Pans the display to the variable information.
void PanDisplay();
}  // namespace graphics

FT_EXPORT int gr_init(void);
FT_EXPORT void gr_exit(void);
FT_EXPORT int gr_fb_width(void);
FT_EXPORT int gr_fb_height(void);
FT_EXPORT uint32_t rgb565torgba8888(uint16_t colour);

FT_EXPORT void clear_screen(int width, int height, uint16_t* page);
FT_EXPORT void draw_color(int width, int height, uint16_t colour, uint16_t* page);
FT_EXPORT void draw_grid(int width, int height, uint16_t* page);
FT_EXPORT void draw_zebra_v(int width, int height, uint16_t* page);
FT_EXPORT void draw_zebra_h(int width, int height, uint16_t* page);
FT_EXPORT void draw_white_margin(int width, int height, uint16_t* page);
FT_EXPORT void draw_black_margin(int width, int height, uint16_t* page);
FT_EXPORT void draw_flicker(int width, int height, uint16_t* page);
FT_EXPORT void draw_grayscale(int width, int height, uint16_t* page);
FT_EXPORT void draw_rgb_row(int width, int height, uint16_t* page);
FT_EXPORT void draw_white_black(int width, int height, uint16_t* page);

extern "C" {
FT_EXPORT_DATA extern uint16_t red, green, blue, white, black;
FT_EXPORT_DATA extern fb_fix_screeninfo fi;
}

namespace graphics {
// The rows draw_grayscale covers (a screen of 854 rows).
inline constexpr int kGrayscaleRows = 854;
}  // namespace graphics
