// The library-free PNG writer: its deflate streams inflate (with zlib) to the
// bytes given, whatever their runs, matches and alphabets; its files decode
// (with libpng) to the same pixels and palette that were given, for pictures
// of every size and for the game's own screens, which take a few KB at most;
// bad pictures give no file.
#include "hosts/shared/deflate.h"
#include "hosts/shared/png_encode.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "hosts/shared/shown_screen.h"
#include "platform/gfx/gfx.h"
#include "platform/pc/pc.h"
#include "screens/instructions.h"
#include "screens/intro.h"
#include "screens/playfield.h"
#include "screens/values.h"
#include "tests/support/harness.h"

namespace {

// ---------------------------------------------------------------------------
// The deflate stream.

struct Bytes {
  const char* name;
  // A function rather than the bytes themselves, so that each input is built when its own test
  // runs and not for the whole table at program start.
  std::function<std::vector<uint8_t>()> make;
};

// The fixed seed gives the same bytes on every run, so a failure can be repeated. `values` must be
// from 1 to 256: zero would divide by zero, and more would wrap in the cast to a byte.
std::vector<uint8_t> random_bytes(std::size_t n, int values, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(gen() % static_cast<unsigned>(values));
  return v;
}

const Bytes kStreams[] = {
    {"Empty", [] { return std::vector<uint8_t>{}; }},
    {"OneByte", [] { return std::vector<uint8_t>{42}; }},
    {"TwoBytes",
     [] {
       // Braces make this two bytes of value 7; the parentheses in LongRunOfOneByte make a count
       // and a value instead.
       return std::vector<uint8_t>{7, 7};
     }},
    {"LongRunOfOneByte", [] { return std::vector<uint8_t>(200'000, 0); }},
    {"RandomBytesOfEveryValue", [] { return random_bytes(70'000, 256, 1); }},
    {"RandomColourNumbers", [] { return random_bytes(64'200, 4, 2); }},
    {"RowsRepeatedFarBack",
     [] {
       // A block of 32 KB less a little, then itself again: matches at the
       // window's far end.
       std::vector<uint8_t> v = random_bytes(32'760, 256, 3);
       // The copy is needed because a vector may not insert a range of its own elements: growing
       // it would leave those iterators dangling.
       const std::vector<uint8_t> copy = v;
       v.insert(v.end(), copy.begin(), copy.end());
       return v;
     }},
    {"RepeatedPastTheWindow",
     [] {
       // Repeated 40 KB apart: beyond any distance deflate can name.
       std::vector<uint8_t> v = random_bytes(40'000, 256, 4);
       const std::vector<uint8_t> copy = v;
       v.insert(v.end(), copy.begin(), copy.end());
       return v;
     }},
    {"SkewedFrequencies",
     [] {
       // Symbol k about twice as often as symbol k + 1, for 24 symbols: a
       // plain Huffman tree would be deeper than deflate's 15 bits.
       std::vector<uint8_t> v;
       // The shifts bind tighter than the `|`, which keeps each count at one or more. Symbol 0
       // comes 131'073 times (2^23 >> 6, then | 1), symbol 16 three times, and symbols 17 to 23
       // once each.
       for (int k = 0; k < 24; ++k)
         v.insert(v.end(), std::size_t{1} << (23 - k) >> 6 | 1U, static_cast<uint8_t>(k * 10));
       std::mt19937 gen(5);
       // Left in order, the symbols would be long runs coded as matches, and few literals would
       // remain to skew the Huffman tree.
       std::shuffle(v.begin(), v.end(), gen);
       return v;
     }},
    {"RunsCopiesAndNoiseMixed",
     [] {
       // Stretches of noise, of runs and of copies from up to 40 KB back.
       std::mt19937 gen(8);
       std::vector<uint8_t> v(90'000);
       // The inner loop moves `i` on; each pass here picks a new kind, distance and length.
       for (std::size_t i = 0; i < v.size();) {
         const auto kind = gen() % 3;
         const std::size_t distance = 1 + gen() % 40'000;
         for (std::size_t k = 1 + gen() % 600; k > 0 && i < v.size(); --k, ++i) {
           // Kind 1 repeats the byte before, kind 2 copies from `distance` back. Both fall back to
           // noise while `i` is less than `distance`: from i = 480 with distance 500, 20 bytes are
           // noise and the next is v[0].
           if (kind == 0 || i < distance)
             v[i] = static_cast<uint8_t>(gen() % 5);
           else
             v[i] = v[i - (kind == 1 ? 1 : distance)];
         }
       }
       return v;
     }},
    {"EveryMatchLength",
     [] {
       std::vector<uint8_t> v;
       // 3 and 258 are the shortest and longest matches deflate can name. The cast wraps the last
       // three run values, 256 to 258, to 0, 1 and 2; the byte added after each run lies between
       // 249 and 255.
       for (int len = 3; len <= 258; ++len) {
         for (int k = 0; k < len; ++k) v.push_back(static_cast<uint8_t>(len));
         v.push_back(static_cast<uint8_t>(255 - len % 7));
       }
       return v;
     }},
};

class Deflate : public ::testing::TestWithParam<Bytes> {};

// The size limit is the input plus a fiftieth plus 300 bytes, so 70'000 random bytes may take
// 71'700 and an empty input 300.
TEST_P(Deflate, InflatesToTheSameBytes) {
  const std::vector<uint8_t> data = GetParam().make();
  const std::vector<uint8_t> stream = pc::zlib_compress(data);
  // The spare byte gives the empty input a real buffer, and lets a stream that yields one byte too
  // many show as a wrong size instead of a full buffer.
  std::vector<uint8_t> back(data.size() + 1);
  uLongf size = back.size();
  // `size` goes in as the room available and comes back as the bytes written. Z_OK also means that
  // the stream was complete and its Adler-32 checksum matched.
  ASSERT_EQ(uncompress(back.data(), &size, stream.data(), stream.size()), Z_OK);
  back.resize(size);
  EXPECT_TRUE(back == data) << back.size() << " bytes back of " << data.size();
  // Never much more than the bytes themselves, and far less for runs.
  EXPECT_LE(stream.size(), data.size() + data.size() / 50 + 300);
}

INSTANTIATE_TEST_SUITE_P(Table, Deflate, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<Bytes>& p) {
                           return std::string(p.param.name);
                         });

TEST(DeflateSize, RunsAndRepeatsTakeLittle) {
  // About 776 matches of 258 bytes cover the zeros. With deflate's fixed codes each would cost 13
  // bits, some 1'260 bytes in all, so the limit holds only if the codes are fitted to the data.
  EXPECT_LT(pc::zlib_compress(std::vector<uint8_t>(200'000, 0)).size(), 300U);
  const std::vector<uint8_t> random = random_bytes(30'000, 256, 6);
  std::vector<uint8_t> twice = random;
  twice.insert(twice.end(), random.begin(), random.end());
  // The second half lies 30'000 bytes after the first, inside the 32 KB window, so about 117
  // matches can replace it. Even at 6 bytes each, the most one can cost, that is near 700 bytes.
  EXPECT_LT(pc::zlib_compress(twice).size(), pc::zlib_compress(random).size() + 1000);
}

// ---------------------------------------------------------------------------
// PNG files.

// The file decoded by libpng, as RGB; empty when it is refused.
std::vector<uint8_t> decode_rgb(const std::vector<uint8_t>& file, int& width, int& height,
                                int& colours) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // If this fails, the three outputs keep the values the caller gave them.
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
    ADD_FAILURE() << image.message;
    return {};
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  // Read before the output format is changed: at this point it is the number of palette entries in
  // the file.
  colours = static_cast<int>(image.colormap_entries);
  // Must come before PNG_IMAGE_SIZE, which works out the buffer from the format. With RGB, libpng
  // turns each palette index into three bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without padding, which lets round_trip find pixel k at
  // byte k * 3.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << image.message;
    return {};
  }
  return rgb;
}

// Encodes, decodes and compares pixel for pixel; gives the file's size.
std::size_t round_trip(const uint8_t* pixels, int width, int height,
                       std::span<const uint8_t[3]> palette) {
  const std::vector<uint8_t> file = pc::encode_indexed_png(pixels, width, height, palette);
  // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk. The depth and colour type,
  // at 24 and 25, follow the chunk's length, name, width and height.
  EXPECT_GT(file.size(), 33U);
  // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a value, so
  // this guards the indexing below.
  if (file.size() <= 33) return 0;
  EXPECT_EQ(file[24], 8) << "8 bits a pixel";
  EXPECT_EQ(file[25], 3) << "indexed colour";
  int w = 0, h = 0, colours = 0;
  const std::vector<uint8_t> rgb = decode_rgb(file, w, h, colours);
  EXPECT_EQ(w, width);
  EXPECT_EQ(h, height);
  EXPECT_EQ(colours, static_cast<int>(palette.size()));
  if (rgb.size() != static_cast<std::size_t>(width) * height * 3) {
    ADD_FAILURE() << "decoded " << rgb.size() << " bytes";
    return file.size();
  }
  // Differences are counted and reported once; a 320 x 200 picture could otherwise give 192'000
  // failures. Every pixel must be a valid index into `palette`.
  std::size_t wrong = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(width) * height; ++k) {
    for (std::size_t ch = 0; ch < 3; ++ch) wrong += rgb[k * 3 + ch] != palette[pixels[k]][ch];
  }
  EXPECT_EQ(wrong, 0U) << "colour bytes differ";
  return file.size();
}

struct Case {
  const char* name;
  int width, height, colours;
};

class EncodeIndexedPng : public ::testing::TestWithParam<Case> {};

TEST_P(EncodeIndexedPng, DecodesToTheSamePixelsAndPalette) {
  const Case c = GetParam();
  const uint8_t palette[4][3] = {
      {0, 0, 0}, {0x55, 0xFF, 0x55}, {0xFF, 0x55, 0x55}, {0xFF, 0xFF, 0x55}};
  std::vector<uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height);
  for (std::size_t k = 0; k < pixels.size(); ++k) {
    // The k / 13 term shifts the pattern by one colour every 13 pixels: with 4 colours, pixels 12
    // and 13 are both 0, where k * 7 alone would give 0 and 3.
    pixels[k] = static_cast<uint8_t>((k * 7 + k / 13) % static_cast<std::size_t>(c.colours));
  }
  // Only the first `colours` entries are passed, so round_trip can check that the file holds just
  // that many. A case may use at most the 4 given above.
  round_trip(pixels.data(), c.width, c.height,
             std::span<const uint8_t[3]>(palette, static_cast<std::size_t>(c.colours)));
}

INSTANTIATE_TEST_SUITE_P(Table, EncodeIndexedPng,
                         ::testing::Values(Case{"GraphicsScreen", 320, 200, 4},
                                           Case{"TextScreen", 640, 200, 2},
                                           Case{"LargerThanTheWindow", 400, 400, 4},
                                           Case{"OnePixel", 1, 1, 1}, Case{"OneColumn", 1, 300, 3}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

// The game's screens as the shown screen, and the most their files may take.
struct ScreenCase {
  const char* name;
  // A draw that opens no graphics is checked as the text screen.
  std::function<void()> draw;
  std::size_t most_bytes;
};

const ScreenCase kScreens[] = {
    {"TextScreenLoading",
     [] {
       pc::printf("\n Aguarge o carregamento dos desenhos...");
       pc::printf("\n Carregamento concluido");
       pc::printf("\n Aperte qualquer tecla para iniciar");
     },
     2'000},
    {"TextScreenFull",
     [] {
       // 25 lines are as many as 200 pixel rows hold at 8 rows a line.
       for (int k = 0; k < 25; ++k) {
         pc::printf("\n Aguarge o carregamento dos desenhos... Carregamento concluido 0123456789");
       }
     },
     12'000},
    {"Black", [] { velnox_test::open_graphics(); }, 300},
    {"Values",
     [] {
       velnox_test::open_graphics();
       velnox_test::load_built_sprites();
       velnox::vals();
     },
     4'000},
    {"Instructions",
     [] {
       velnox_test::open_graphics();
       velnox::Instruc();
     },
     6'000},
    {"Playfield",
     [] {
       velnox_test::open_graphics();
       velnox::Phase();
     },
     4'000},
    {"Title",
     [] {
       velnox_test::open_graphics();
       velnox::intro_title();
     },
     6'000},
    {"Noise",
     [] {
       // No game screen is this busy: 2 bits a pixel is all it can take.
       velnox_test::open_graphics();
       // 320 x 200 pixels at 2 bits are 16'000 bytes, so the limit leaves 4'000 for codes and
       // headers.
       std::mt19937 gen(7);
       for (int y = 0; y < gfx::kHeight; ++y) {
         for (int x = 0; x < gfx::kWidth; ++x) gfx::putpixel(x, y, static_cast<int>(gen() % 4));
       }
     },
     20'000},
};

class ShownScreenPng : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ShownScreenPng, DecodesToTheScreenInAFewKilobytes) {
  // This variable does not hide the namespace `pc`: a name before `::` is looked up among
  // namespaces and types only.
  velnox_test::Headless pc("");
  pc.run(GetParam().draw);  // up to the screen's key wait, which finds no key
  std::vector<uint8_t> text;
  const pc::ShownScreen shown = pc::shown_screen(text);
  const std::size_t bytes = round_trip(shown.pixels, shown.width, shown.height, shown.palette);
  EXPECT_LE(bytes, GetParam().most_bytes);
  // Encodes the screen a second time by the direct call, and compares sizes only.
  EXPECT_EQ(pc::encode_shown_screen().size(), bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, ShownScreenPng, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(EncodeIndexedPngRefuses, PicturesThatWouldMakeABadFile) {
  const uint8_t grey[2][3] = {{0, 0, 0}, {0xAA, 0xAA, 0xAA}};
  std::vector<uint8_t> pixels(16, 1);
  // The unchanged picture is accepted first, so the next refusal can only come from the one pixel
  // altered.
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
  // Bytes 16 to 19 hold the width, highest byte first. 640 is 0x0280, so the last byte is 0x80, or
  // 128.
  EXPECT_EQ(text[19], 640 - 512) << "the text screen is 640 wide";
  int16_t driver = 1, mode = 0;
  gfx::initgraph(&driver, &mode, "");
  // One coloured pixel makes the screen differ from a blank one, so the match below shows that the
  // current pixels are encoded.
  gfx::putpixel(3, 4, 2);
  const std::vector<uint8_t> shown = pc::encode_shown_screen();
  const std::vector<uint8_t> direct = pc::encode_indexed_png(
      gfx::screen(), gfx::kWidth, gfx::kHeight, std::span<const uint8_t[3]>(gfx::kPalette));
  EXPECT_EQ(shown, direct);
  // The graphics state is shared by the whole process, so it is put back for the tests that
  // follow.
  gfx::reset_graphics();
}

}  // namespace
