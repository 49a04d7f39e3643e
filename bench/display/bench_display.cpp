// Speed of the display test patterns: each pattern drawn on one page of a
// 480 x 854 16-bit screen against a memset of the same bytes, in the same
// run, on the same page. The framebuffer is a file in a throw-away device
// root, as in the tests. Prints figures; the target is every pattern
// within 2x of memset. Usage: bench_display [--rounds N]
#include "BenchClock.h"
#include "Graphics.h"

#include <SeamTrace.h>
#include <TestRoot.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Median;

constexpr unsigned kWidth = 480, kHeight = 854;
constexpr size_t kPageBytes = size_t{kWidth} * kHeight * 2;
constexpr int kDrawsPerSample = 200;

// Microseconds per call of `draw`, over kDrawsPerSample calls.
template <typename F>
double Sample(F&& draw) {
  const auto t0 = Clock::now();
  for (int i = 0; i < kDrawsPerSample; ++i) draw();
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kDrawsPerSample;
}

struct Pattern {
  const char* name;
  void (*draw)(int, int, uint16_t*);
};

void Colour(int w, int h, uint16_t* p) { draw_color(w, h, red, p); }

// The set-up's screen lines and draw_color's stride line go to /dev/null
// while the benchmark runs.
class Quiet {
 public:
  explicit Quiet(int fd) : fd_(fd), saved_(dup(fd)) {
    fflush(nullptr);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, fd);
    close(null);
  }
  ~Quiet() {
    fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int fd_;
  int saved_;
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: bench_display [--rounds N]\n");
      return 2;
    }
  }
  testkit::TestRoot root;
  testkit::SeamTrace trace;
  trace.OnIoctl([](int, unsigned long request, void* arg) {
    if (request == FBIOGET_VSCREENINFO) {
      auto* vi = static_cast<fb_var_screeninfo*>(arg);
      std::memset(vi, 0, sizeof *vi);
      vi->xres = vi->xres_virtual = kWidth;
      vi->yres = vi->yres_virtual = kHeight;
      vi->bits_per_pixel = 16;
    } else if (request == FBIOGET_FSCREENINFO) {
      auto* f = static_cast<fb_fix_screeninfo*>(arg);
      std::memset(f, 0, sizeof *f);
      f->line_length = kWidth * 2;
      f->smem_len = 3 * kPageBytes;
    }
    return 0;
  });
  root.MakeNode("/dev/graphics/fb0", std::string(3 * kPageBytes, '\0'));
  int setUp;
  {
    Quiet out(1);
    Quiet err(2);
    setUp = gr_init();
  }
  if (setUp != 0) {
    std::fprintf(stderr, "bench_display: the stand-in framebuffer could not be set up\n");
    return 1;
  }
  uint16_t* page = graphics::Pages()[0].data;

  const Pattern patterns[] = {
      {"clear_screen", clear_screen},   {"draw_color red", Colour},
      {"draw_grid", draw_grid},         {"draw_zebra_v", draw_zebra_v},
      {"draw_zebra_h", draw_zebra_h},   {"draw_white_margin", draw_white_margin},
      {"draw_black_margin", draw_black_margin}, {"draw_flicker", draw_flicker},
      {"draw_grayscale", draw_grayscale}, {"draw_rgb_row", draw_rgb_row},
      {"draw_white_black", draw_white_black},
  };
  std::printf("One %ux%u 16-bit page (%zu bytes), microseconds per page (median of %d x %d)\n", kWidth, kHeight,
              kPageBytes, rounds, kDrawsPerSample);
  std::printf("  %-20s %10s %10s %8s\n", "pattern", "pattern", "memset", "ratio");
  bool allMet = true;
  for (const auto& p : patterns) {
    std::vector<double> mine, plain;
    {
      Quiet out(1);
      // Alternating samples, so that both see the same state of the machine.
      for (int r = 0; r < rounds; ++r) {
        mine.push_back(Sample([&] { p.draw(kWidth, kHeight, page); }));
        plain.push_back(Sample([&] { std::memset(page, 0, kPageBytes); }));
      }
    }
    const double a = Median(mine), b = Median(plain), ratio = a / b;
    allMet = allMet && ratio <= 2.0;
    std::printf("  %-20s %10.1f %10.1f %8.2f  %s\n", p.name, a, b, ratio, ratio <= 2.0 ? "met" : "NOT MET");
  }
  std::printf("  target: every pattern within 2.00x of memset: %s\n", allMet ? "met" : "NOT MET");
  {
    Quiet out(1);
    gr_exit();
  }
  return 0;
}
