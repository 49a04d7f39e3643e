// fb_test shows one test pattern on all three pages and then page 0; the
// ft_cit_disp_ steps each name one pattern.
#include "Graphics.h"

#include <stdio.h>

namespace {

// Maps a type number to a pattern and draws it into one page. fb_test opens the graphics layer if
// needed, settles the area, calls this for each page, then makes page 0 active and pans to it. The
// framebuffer stays open after a pattern, so the next step draws without setting up again, until
// type 1 or an out-of-range type closes it.
void DrawType(int type, int width, int height, uint16_t* page) {
  switch (type) {
    case 2: draw_grid(width, height, page); return;
    case 3: draw_color(width, height, black, page); return;
    case 4: draw_color(width, height, white, page); return;
    case 5: draw_color(width, height, red, page); return;
    case 6: draw_color(width, height, green, page); return;
    case 7: draw_color(width, height, blue, page); return;
    case 8: draw_zebra_h(width, height, page); return;
    case 9: draw_zebra_v(width, height, page); return;
    case 10: draw_black_margin(width, height, page); return;
    case 11: draw_white_margin(width, height, page); return;
    case 12: draw_flicker(width, height, page); return;
    case 13: draw_grayscale(width, height, page); return;
    case 14: draw_rgb_row(width, height, page); return;
    case 15: draw_white_black(width, height, page); return;
    default: return;
  }
}

}  // namespace

// Returns the type on each path, even when the framebuffer did not open, so the result does not
// tell whether something was drawn.
FT_EXPORT int fb_test(int type, int width, int height) {
  puts("fb_test");
  gr_init();
  // Without a mapped framebuffer there is nothing to draw on.
  if (!graphics::IsOpen()) return type;
  const fb_var_screeninfo& vi = graphics::VarInfo();
  // Zero or less means the full screen in that direction; the steps below pass -1 for both.
  if (width <= 0) width = static_cast<int>(vi.xres);
  if (height <= 0) height = static_cast<int>(vi.yres);
  // Larger areas are cut to the page by the patterns themselves.

  graphics::VendorRequest(0x4690);
  printf("%s enter type %x\n", "fb_test", type);
  if (type == 1) {
    gr_exit();
    return 1;
  }
  // Types outside 0 to 15 also close the graphics layer: 16 draws nothing, drops the mapping and
  // returns 16.
  if (type < 0 || type > 15) {
    graphics::VendorRequest(0x4690);
    gr_exit();
    return type;
  }
  // The layer is already open here, so this gr_init returns at once. Type 0 therefore shows again
  // what the pages hold, which is a cleared screen only if this call opened the framebuffer.
  if (type == 0) {
    gr_init();
  } else {
    for (int i = 0; i < graphics::kPages; ++i) DrawType(type, width, height, graphics::Pages()[i].data);
  }
  // Sets the offset to row 0, which PanDisplay then uses, so the order matters.
  graphics::SetActiveFramebuffer();
  graphics::PanDisplay();
  graphics::VendorRequest(0x4689);
  printf("%s exit %x\n", "fb_test", type);
  return type;
}

#define FT_DISPLAY_STEP(name, type) \
  FT_EXPORT int name(void) { return fb_test(type, -1, -1); }

// Type 2, the grid, has no step of its own and is reached through fb_test.
FT_DISPLAY_STEP(ft_cit_disp_on, 0)
FT_DISPLAY_STEP(ft_cit_disp_off, 1)
FT_DISPLAY_STEP(ft_cit_disp_black, 3)
FT_DISPLAY_STEP(ft_cit_disp_white, 4)
FT_DISPLAY_STEP(ft_cit_disp_red, 5)
FT_DISPLAY_STEP(ft_cit_disp_green, 6)
FT_DISPLAY_STEP(ft_cit_disp_blue, 7)
FT_DISPLAY_STEP(ft_cit_disp_zebra_h, 8)
FT_DISPLAY_STEP(ft_cit_disp_zebra_v, 9)
FT_DISPLAY_STEP(ft_cit_disp_black_margin, 10)
FT_DISPLAY_STEP(ft_cit_disp_white_margin, 11)
FT_DISPLAY_STEP(ft_cit_disp_flicker, 12)
FT_DISPLAY_STEP(ft_cit_disp_grayscale, 13)
FT_DISPLAY_STEP(ft_cit_disp_rgb_row, 14)
FT_DISPLAY_STEP(ft_cit_disp_white_black, 15)
