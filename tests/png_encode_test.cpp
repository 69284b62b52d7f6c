// The library-free PNG writer: its files decode (here with libpng) to the
// same pixels and palette that were given, whether the image data takes one
// stored block or several; bad pictures give no file.
#include "hosts/shared/png_encode.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"

namespace {

struct Case {
  const char* name;
  int width, height, colours;
};

class EncodeIndexedPng : public ::testing::TestWithParam<Case> {};

TEST_P(EncodeIndexedPng, DecodesToTheSamePixelsAndPalette) {
  const Case c = GetParam();
  const uint8_t palette[4][3] = {{0, 0, 0}, {0x55, 0xFF, 0x55}, {0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0x55}};
  std::vector<uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height);
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    pixels[k] = static_cast<uint8_t>((k * 7 + k / 13) % static_cast<std::size_t>(c.colours));
  }
  const std::span<const uint8_t[3]> used(palette, static_cast<std::size_t>(c.colours));
  const std::vector<uint8_t> file = pc::encode_indexed_png(pixels.data(), c.width, c.height, used);
  ASSERT_GT(file.size(), 33U);
  EXPECT_EQ(file[24], 8) << "8 bits a pixel";
  EXPECT_EQ(file[25], 3) << "indexed colour";

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0) << image.message;
  EXPECT_EQ(image.width, static_cast<png_uint_32>(c.width));
  EXPECT_EQ(image.height, static_cast<png_uint_32>(c.height));
  EXPECT_EQ(image.colormap_entries, static_cast<png_uint_32>(c.colours));
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    for (std::size_t ch = 0; ch < 3; ++ch) {
      ASSERT_EQ(rgb[k * 3 + ch], palette[pixels[k]][ch]) << "pixel " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EncodeIndexedPng,
    ::testing::Values(Case{"GraphicsScreenInOneBlock", 320, 200, 4},
                      Case{"TextScreenInTwoBlocks", 640, 200, 2},
                      Case{"ThreeBlocks", 400, 400, 4}, Case{"OnePixel", 1, 1, 1}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

TEST(EncodeIndexedPngRefuses, PicturesThatWouldMakeABadFile) {
  const uint8_t grey[2][3] = {{0, 0, 0}, {0xAA, 0xAA, 0xAA}};
  std::vector<uint8_t> pixels(16, 1);
  EXPECT_FALSE(pc::encode_indexed_png(pixels.data(), 4, 4, grey).empty());
  pixels[9] = 2;  // no such palette entry
  EXPECT_TRUE(pc::encode_indexed_png(pixels.data(), 4, 4, grey).empty());
  EXPECT_TRUE(pc::encode_indexed_png(nullptr, 4, 4, grey).empty());
  EXPECT_TRUE(pc::encode_indexed_png(pixels.data(), 0, 4, grey).empty());
  EXPECT_TRUE(pc::encode_indexed_png(pixels.data(), 4, 4, {}).empty());
}

TEST(EncodeShownScreen, IsTheGraphicsScreenOnceGraphicsAreOpen) {
  gfx::reset_graphics();
  std::vector<uint8_t> text = pc::encode_shown_screen();
  ASSERT_GT(text.size(), 24U);
  EXPECT_EQ(text[19], 640 - 512) << "the text screen is 640 wide";
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  gfx::putpixel(3, 4, 2);
  const std::vector<uint8_t> shown = pc::encode_shown_screen();
  const std::vector<uint8_t> direct = pc::encode_indexed_png(
      gfx::screen(), gfx::kWidth, gfx::kHeight, std::span<const uint8_t[3]>(gfx::kPalette));
  EXPECT_EQ(shown, direct);
  gfx::reset_graphics();
}

}  // namespace
