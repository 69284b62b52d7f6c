// The game's cosine and sine: correctly rounded on the arguments the game
// uses and on ones where C libraries are an ulp off, and within an ulp of the
// C library's everywhere on the game's range (so that no game moves by more
// than the library's own error).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/pc/trig.h"

namespace {

struct TrigCase {
  const char* name;
  double x, cos, sin;  // the correctly rounded values
};

class Trig : public ::testing::TestWithParam<TrigCase> {};

TEST_P(Trig, CorrectlyRounded) {
  const TrigCase& c = GetParam();
  EXPECT_EQ(pc::cos(c.x), c.cos) << std::hexfloat << pc::cos(c.x);
  EXPECT_EQ(pc::sin(c.x), c.sin) << std::hexfloat << pc::sin(c.x);
  EXPECT_EQ(pc::cos(-c.x), c.cos);
  EXPECT_EQ(pc::sin(-c.x), -c.sin);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Trig,
    ::testing::Values(
        TrigCase{"zero", 0x0.0p+0, 0x1.0000000000000p+0, 0x0.0p+0},
        TrigCase{"ray_24_degrees", 0x1.aceea00000000p-2, 0x1.d3bc3ac73e3e7p-1,
                 0x1.a07f92c752d25p-2},
        TrigCase{"ray_120_degrees", 0x1.0c15240000000p+1, -0x1.000001b1908afp-1,
                 0x1.bb67ad8b33368p-1},
        TrigCase{"minus_200", -0x1.9000000000000p+7, 0x1.f2e1536cad6e9p-2, 0x1.bf20d2c67047fp-1},
        TrigCase{"near_half_pi", 0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, 0x1.0000000000000p+0},
        TrigCase{"near_pi", 0x1.921fb54442d18p+1, -0x1.0000000000000p+0, 0x1.1a62633145c07p-53},
        TrigCase{"minus_4_19", -0x1.0beeecbb2fe2fp+2, -0x1.0108936426437p-1, 0x1.bace84655df51p-1},
        TrigCase{"enemy_path", 0x1.275fc0b755e1cp+0, 0x1.9ebb5b9afe193p-2, 0x1.d420a4c84b3d4p-1},
        TrigCase{"large_1e5", 0x1.86a0000000000p+16, -0x1.ffac3841b3da7p-1, 0x1.24daa9c527e96p-5}),
    [](const ::testing::TestParamInfo<TrigCase>& p) { return std::string(p.param.name); });

TEST(TrigRange, WithinAnUlpOfTheLibraryOverTheGamesAngles) {
  for (int k = 0; k < 200000; ++k) {
    const double x = -400.0 + k * 0.004;
    EXPECT_LE(std::fabs(pc::cos(x) - std::cos(x)),
              std::nextafter(std::fabs(std::cos(x)), 2.0) - std::fabs(std::cos(x)))
        << "cos " << std::hexfloat << x;
    EXPECT_LE(std::fabs(pc::sin(x) - std::sin(x)),
              std::nextafter(std::fabs(std::sin(x)), 2.0) - std::fabs(std::sin(x)))
        << "sin " << std::hexfloat << x;
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(TrigRange, NotANumberAndInfinityAsTheLibrarySays) {
  EXPECT_TRUE(std::isnan(pc::cos(NAN)));
  EXPECT_TRUE(std::isnan(pc::sin(INFINITY)));
}

}  // namespace
