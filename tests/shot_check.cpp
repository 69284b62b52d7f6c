// shot_check: checks that a 320 x 200 screenshot of the values screen shows
// the five pictures of a VELNOX.BMP where that screen draws them in copy
// mode: picture k at (10, 40 + 20 k), 16 x 16, pixel for pixel.
//
//   shot_check SHOT.png VELNOX.BMP
//
// Exit status 0 when all five match, 1 otherwise (with the reason on stderr).
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 200;
// A record holds 4 bytes that are skipped, then 16 rows of 4 bytes, four pixels to a byte: 68 of
// its 70 bytes, and the last two are not looked at.
constexpr int kImages = 5, kSide = 16, kRecord = 70, kRowBytes = 4;
constexpr int kLeft = 10, kTop = 40, kStep = 20;
constexpr int kMinLit = 4;  // a picture with fewer coloured pixels proves nothing

// The four colour numbers as the screen shows them.
constexpr std::array<std::array<int, 3>, 4> kColours = {
    {{0x00, 0x00, 0x00}, {0x55, 0xFF, 0x55}, {0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0x55}}};

// Takes the colour with the smallest sum of squared differences, so small shifts in the shot do no
// harm: (80, 250, 90) is 25 + 25 + 25 = 75 from colour 1 and far from the others. Any colour gets
// some number, and on a tie the lower one stays.
int nearest_colour(const uint8_t* rgb) {
  int best = 0;
  long best_d = -1;
  for (int c = 0; c < 4; ++c) {
    long d = 0;
    for (int i = 0; i < 3; ++i) {
      const long e = rgb[i] - kColours[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
      d += e * e;
    }
    if (best_d < 0 || d < best_d) {
      best = c;
      best_d = d;
    }
  }
  return best;
}

// The shot as colour numbers, row after row; empty on failure.
std::vector<uint8_t> read_shot(const char* path) {
  std::vector<uint8_t> colours;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "shot_check: cannot open %s\n", path);
    return colours;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // info is null when either of the two creations failed, so one test covers both.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::fclose(f);
    return colours;
  }
  // Both buffers are made before setjmp, so a jump back from libpng skips no constructor and they
  // are freed on the way out.
  std::vector<uint8_t> rgb(static_cast<std::size_t>(kWidth * kHeight * 3));
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y)
    rows[static_cast<std::size_t>(y)] = &rgb[static_cast<std::size_t>(y * kWidth * 3)];
  // With no error handler given, libpng reports an error by jumping back here with a non-zero
  // value. This has to come before the reading calls below.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    std::fprintf(stderr, "shot_check: %s is not a readable PNG\n", path);
    return {};
  }
  png_init_io(png, f);
  png_read_info(png, info);
  // The rows have room for exactly this size, so a larger picture must be turned away before
  // png_read_image writes into them.
  if (png_get_image_width(png, info) != kWidth || png_get_image_height(png, info) != kHeight) {
    std::fprintf(stderr, "shot_check: %s is %u x %u, not %d x %d\n", path,
                 png_get_image_width(png, info), png_get_image_height(png, info), kWidth, kHeight);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return colours;
  }
  // Whatever its kind, read it as 8-bit RGB.
  png_set_expand(png);
  // Together with its neighbours this brings every kind of PNG to three bytes a pixel, which is
  // what the 960-byte rows are laid out for.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  colours.resize(static_cast<std::size_t>(kWidth * kHeight));
  for (std::size_t i = 0; i < colours.size(); ++i)
    colours[i] = static_cast<uint8_t>(nearest_colour(&rgb[i * 3]));
  return colours;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: shot_check SHOT.png VELNOX.BMP\n");
    return 2;
  }
  const std::vector<uint8_t> shot = read_shot(argv[1]);
  if (shot.empty()) return 1;
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  // Five records take 350 bytes; more are allowed and ignored. A file that cannot be opened reads
  // as 0 bytes and ends here too.
  if (bmp.size() < static_cast<std::size_t>(kImages * kRecord)) {
    std::fprintf(stderr, "shot_check: %s holds %zu bytes, not the %d of five pictures\n", argv[2],
                 bmp.size(), kImages * kRecord);
    return 1;
  }
  // Failures are gathered rather than returned at once, so one run reports every picture that is
  // wrong.
  bool ok = true;
  for (int k = 0; k < kImages; ++k) {
    const int top = kTop + kStep * k;
    int lit = 0, wrong = 0;
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        // Byte and shift for picture 1, row 2, column 5: 70 + 4 + 8 + 1 = byte 83, and 6 - 2 * 1 =
        // 4, so bits 5 and 4. The leftmost of four pixels sits in the top two bits.
        const uint8_t byte = bmp[static_cast<std::size_t>(kRecord * k + 4 + kRowBytes * y + x / 4)];
        const int want = (byte >> (6 - 2 * (x % 4))) & 3;
        const int got = shot[static_cast<std::size_t>((top + y) * kWidth + kLeft + x)];
        lit += want != 0;
        wrong += got != want;
      }
    }
    // An all-black picture would match an empty screen, so too few coloured pixels count as a
    // failure even when none differ.
    if (lit < kMinLit) {
      std::fprintf(stderr, "shot_check: picture %d has only %d coloured pixels\n", k, lit);
      ok = false;
    }
    if (wrong != 0) {
      std::fprintf(stderr, "shot_check: picture %d at (%d, %d): %d of 256 pixels differ\n", k,
                   kLeft, top, wrong);
      ok = false;
    }
  }
  if (ok) std::printf("shot_check: the five pictures stand at their places in %s\n", argv[1]);
  return ok ? 0 : 1;
}
