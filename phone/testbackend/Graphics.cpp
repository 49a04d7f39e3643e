// Framebuffer set-up and tear-down: console in graphics mode, 16-bit 5-6-5
// pixels, the whole framebuffer memory mapped and split into three pages.
#include "Graphics.h"

#include <device/Ioctl.h>
#include <device/Path.h>

#include <errno.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
// Owns the process-wide display state: the console and framebuffer descriptors, the screen
// information, the mapping and the page records. gr_init builds it in that order and publishes the
// framebuffer descriptor only once the mapping has succeeded; gr_exit releases it. The functions
// in the graphics namespace work on this state and need a successful gr_init first. Nothing here
// locks.
FT_EXPORT_DATA fb_fix_screeninfo fi;
}

namespace {

// -1 means closed. IsOpen and the early return in gr_init both rest on this value.
int g_fb = -1;
int g_console = -1;
fb_var_screeninfo g_vi;
GrSurface g_pages[graphics::kPages];
// MAP_FAILED rather than null marks "not mapped", matching what mmap returns on failure.
void* g_map = MAP_FAILED;
size_t g_mapLength = 0;

void* IntArg(int v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

// Red takes bits 15 to 11, green 10 to 5 and blue 4 to 0, so full red is 0xF800, full green 0x07E0
// and full blue 0x001F.
void SetRgb565(fb_var_screeninfo& vi) {
  vi.bits_per_pixel = 16;
  vi.red.offset = 11;
  vi.red.length = 5;
  vi.green.offset = 5;
  vi.green.length = 6;
  vi.blue.offset = 0;
  vi.blue.length = 5;
  vi.transp.offset = 0;
  vi.transp.length = 0;
}

void ConsoleMode(int mode) {
  if (g_console >= 0) device::Ioctl(g_console, KDSETMODE, IntArg(mode));
}

int FailFramebuffer(int fd, const char* what) {
  // Printed before the close, which could overwrite errno.
  perror(what);
  close(fd);
  return -1;
}

// A screen the patterns cannot draw on safely.
int Refuse(int fd, const char* why) {
  fputs(why, stderr);
  close(fd);
  return -1;
}

// Opens, configures and maps the framebuffer; the descriptor or -1.
int GetFramebuffer() {
  puts("get_framebuffer");
  int fd = device::Open("/dev/graphics/fb0", O_RDWR);
  if (fd < 0) {
    puts("cannot open /dev/graphics/fb0, retrying with /dev/fb0");
    fd = device::Open("/dev/fb0", O_RDWR);
    if (fd < 0) {
      fputs("cannot open /dev/fb0", stderr);
      return -1;
    }
  }
  if (device::Ioctl(fd, FBIOGET_VSCREENINFO, &g_vi) < 0) return FailFramebuffer(fd, "failed to get fb0 info");
  SetRgb565(g_vi);
  // The driver answers with the mode it took.
  if (device::Ioctl(fd, FBIOPUT_VSCREENINFO, &g_vi) < 0) return FailFramebuffer(fd, "failed to put fb0 info");
  if (device::Ioctl(fd, FBIOGET_FSCREENINFO, &fi) < 0) return FailFramebuffer(fd, "failed to get fb0 info");
  fprintf(stderr, "vi.xres = %d\n", g_vi.xres);
  fprintf(stderr, "vi.yres = %d\n", g_vi.yres);
  fprintf(stderr, "vi.xresv = %d\n", g_vi.xres_virtual);
  fprintf(stderr, "vi.yresv = %d\n", g_vi.yres_virtual);
  fprintf(stderr, "vi.xoff = %d\n", g_vi.xoffset);
  fprintf(stderr, "vi.yoff = %d\n", g_vi.yoffset);
  fprintf(stderr, "vi.bits_per_pixel = %d\n", g_vi.bits_per_pixel);
  fprintf(stderr, "vi.grayscale = %d\n", g_vi.grayscale);
  fprintf(stderr, "fi.smem_len = %d\n", fi.smem_len);
  fprintf(stderr, "fi.line_length = %d\n", fi.line_length);

  // Every page must lie inside the memory, and every row inside its line:
  // the patterns write 16-bit pixels, up to a whole line per row.
  if (g_vi.bits_per_pixel != 16) return Refuse(fd, "framebuffer does not take 16-bit pixels\n");
  const uint64_t stride = fi.line_length / 2;
  if (g_vi.xres > stride) return Refuse(fd, "framebuffer lines are narrower than the screen\n");
  // No product here may wrap: a driver's figures can make a page so large
  // that three of them wrap to a size the memory would hold.
  uint64_t pageBytes = 0;
  if (fi.smem_len == 0 || __builtin_mul_overflow(stride, uint64_t{g_vi.yres}, &pageBytes) ||
      __builtin_mul_overflow(pageBytes, uint64_t{sizeof(uint16_t)}, &pageBytes) ||
      pageBytes > fi.smem_len / graphics::kPages) {
    return Refuse(fd, "framebuffer memory cannot hold three pages\n");
  }
  void* map = mmap(nullptr, fi.smem_len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return FailFramebuffer(fd, "failed to mmap framebuffer");
  g_map = map;
  g_mapLength = fi.smem_len;
  for (int i = 0; i < graphics::kPages; ++i) {
    printf("fb %d\n", i);
    GrSurface& p = g_pages[i];
    p.version = 32;
    p.width = static_cast<int>(g_vi.xres);
    p.height = static_cast<int>(g_vi.yres);
    p.stride = static_cast<int>(stride);
    p.data = reinterpret_cast<uint16_t*>(static_cast<unsigned char*>(map) + i * pageBytes);
    p.format = 4;
    memset(p.data, 0, pageBytes);
  }
  return fd;
}

}  // namespace

namespace graphics {

GrSurface* Pages() { return g_pages; }
fb_var_screeninfo& VarInfo() { return g_vi; }
bool IsOpen() { return g_fb != -1; }

// The driver gets the shared g_vi itself, not a copy, so what it writes there is seen by later
// calls.
void VendorRequest(unsigned long request) { device::Ioctl(g_fb, request, &g_vi); }

void SetActiveFramebuffer() {
  puts("set_active_framebuffer");
  // The layout is set again because g_vi has since been passed to the driver, which may have
  // changed it.
  SetRgb565(g_vi);
  // The virtual height spans all three pages, 2400 rows for a screen of 800, and offset 0 selects
  // the first.
  g_vi.yres_virtual = g_vi.yres * kPages;
  g_vi.yoffset = 0;
  if (device::Ioctl(g_fb, FBIOPUT_VSCREENINFO, &g_vi) < 0) {
    fputs("active fb swap failed!\n", stderr);
  } else {
    printf("active buffer: %d\n", 0);
  }
}

void PanDisplay() { device::Ioctl(g_fb, FBIOPAN_DISPLAY, &g_vi); }

}  // namespace graphics

FT_EXPORT int gr_init(void) {
  puts("gr_init");
  // A repeated call succeeds without clearing the pages, so a shown pattern survives it.
  if (g_fb != -1) {
    printf("%s gr_init aready \n", "gr_init");
    return 0;
  }
  // The console is optional: without the node, set-up goes on with g_console at -1. A node that
  // exists but cannot be opened or switched fails the call.
  if (access(device::Path("/dev/tty0").c_str(), F_OK) == 0) {
    // O_NOCTTY: the application must not take the console as its terminal.
    g_console = device::Open("/dev/tty0", O_RDWR | O_SYNC | O_NOCTTY);
    if (g_console < 0) return -1;
    if (device::Ioctl(g_console, KDSETMODE, IntArg(KD_GRAPHICS)) < 0) {
      close(g_console);
      g_console = -1;
      return -1;
    }
  }
  int fd = GetFramebuffer();
  if (fd < 0) {
    // The console must leave graphics mode before its descriptor is closed, or text output would
    // stay hidden after the failure.
    ConsoleMode(KD_TEXT);
    if (g_console >= 0) close(g_console);
    g_console = -1;
    return -1;
  }
  // Must come before the next two calls, which use g_fb.
  g_fb = fd;
  graphics::SetActiveFramebuffer();
  graphics::VendorRequest(0x4689);
  for (auto& p : g_pages) clear_screen(p.width, p.height, p.data);
  printf("%s exit\n", "gr_init");
  return 0;
}

FT_EXPORT void gr_exit(void) {
  puts("gr_exit");
  // The vendor requests need the descriptor, so they go before the close.
  graphics::VendorRequest(0x4691);
  graphics::VendorRequest(0x4693);
  if (g_map != MAP_FAILED) munmap(g_map, g_mapLength);
  g_map = MAP_FAILED;
  g_mapLength = 0;
  if (g_fb >= 0) close(g_fb);
  g_fb = -1;
  if (g_console >= 0) {
    ConsoleMode(KD_TEXT);
    close(g_console);
    g_console = -1;
  }
}

// 0 before the first successful set-up; after gr_exit the last size remains.
FT_EXPORT int gr_fb_width(void) { return g_pages[0].width; }
FT_EXPORT int gr_fb_height(void) { return g_pages[0].height; }
