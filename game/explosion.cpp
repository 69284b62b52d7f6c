// The explosion: a ring of sparks runs outwards and fades, then a square
// flashes while it grows, and the 17 x 17 square is left black.
#include "game/explosion.h"

#include <array>
#include <cstddef>

#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "platform/pc/trig.h"

namespace velnox {

namespace {

constexpr int kRays = 15;
constexpr int kRayStep = 24;  // degrees between rays
constexpr double kDegreesPerRadian = 57.29577951308232;

// The cosine and sine of each ray's angle. The angle is held as a float, and
// the values are taken once here rather than at each of the 270 spark points
// of every explosion.
struct Ray {
  double cos, sin;
};

std::array<Ray, kRays> ray_table() {
  std::array<Ray, kRays> rays{};
  for (int a = 0; a < kRays; ++a) {
    const float angle = static_cast<float>(a * kRayStep / kDegreesPerRadian);
    rays[static_cast<std::size_t>(a)] = {pc::cos(static_cast<double>(angle)),
                                         pc::sin(static_cast<double>(angle))};
  }
  return rays;
}

const std::array<Ray, kRays> kRayTable = ray_table();

}  // namespace

// Each coordinate is rounded to a float before it is truncated: that
// rounding keeps the 120-degree ray on whole columns.
void spark_point(int16_t x, int16_t y, int a, int r, int& px, int& py) {
  const Ray& ray = kRayTable[static_cast<std::size_t>(a)];
  const float fx = static_cast<float>(x + r * ray.cos);
  const float fy = static_cast<float>(y + r * ray.sin);
  px = static_cast<int>(fx);
  py = static_cast<int>(fy);
}

namespace {

void paint_ray(int16_t x, int16_t y, int a, int r, int colour) {
  int px = 0, py = 0;
  spark_point(x, y, a, r, px, py);
  gfx::putpixel(px, py, colour);
}

}  // namespace

void Explosion(int16_t x, int16_t y) {
  // Burst: a two-pixel spark on every ray, its tail blanked as it runs.
  for (int r = 0; r <= 8; ++r) {
    for (int a = 0; a < kRays; ++a) {
      if (r > 2) paint_ray(x, y, a, r - 2, 0);
      paint_ray(x, y, a, r, pc::rand() % 4);
    }
  }
  // Fade: the last sparks go out.
  for (int r = 6; r <= 8; ++r) {
    for (int a = 0; a < kRays; ++a) paint_ray(x, y, a, r, 0);
  }
  // Flash: squares of side 1 to 17, each in sixteen random colours, then black.
  for (int s = 0; s <= 8; ++s) {
    for (int flash = 0; flash < 16; ++flash) {
      gfx::setfillstyle(1, pc::rand() % 4);
      gfx::bar(x - s, y - s, x + s, y + s);
    }
    gfx::setfillstyle(1, 0);
    gfx::bar(x - s, y - s, x + s, y + s);
  }
  // The score panel's bars rely on this fill.
  gfx::setfillstyle(1, 2);
}

}  // namespace velnox
