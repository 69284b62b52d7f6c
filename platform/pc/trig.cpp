// Cosine and sine in double-double arithmetic (about 106 bits), rounded once
// to a double at the end; plain IEEE additions and multiplications only, so
// every system computes the same bits. The argument is reduced by the
// nearest multiple of pi/2, taken in three parts of 33 bits each, then the
// Taylor series runs to far past the double's precision.
#include "platform/pc/trig.h"

#include <cmath>

namespace pc {
namespace {

struct DD {
  double hi, lo;
};

DD quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

DD two_sum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

DD split(double a) {
  const double t = 134217729.0 * a;  // 2^27 + 1
  const double hi = t - (t - a);
  return {hi, a - hi};
}

DD two_prod(double a, double b) {
  const double p = a * b;
  const DD x = split(a), y = split(b);
  return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

DD add(DD a, DD b) {
  DD s = two_sum(a.hi, b.hi);
  const DD t = two_sum(a.lo, b.lo);
  s.lo += t.hi;
  s = quick_two_sum(s.hi, s.lo);
  s.lo += t.lo;
  return quick_two_sum(s.hi, s.lo);
}

DD mul(DD a, DD b) {
  DD p = two_prod(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return quick_two_sum(p.hi, p.lo);
}

DD div(DD a, double b) {
  const double q1 = a.hi / b;
  const DD p = two_prod(q1, b);
  DD s = two_sum(a.hi, -p.hi);
  s.lo -= p.lo;
  s.lo += a.lo;
  return quick_two_sum(q1, (s.hi + s.lo) / b);
}

// 1 - r2 / (n (n + 1)) (1 - r2 / ((n + 2) (n + 3)) (...)), from `first`:
// first 2 gives sin(r) / r, first 1 gives cos(r).
DD series(DD r2, int first) {
  constexpr int kTerms = 16;  // r2 <= (pi/4)^2: the last term is below 2^-120
  DD s{1.0, 0.0};
  for (int k = kTerms - 1; k >= 0; --k) {
    const int n = first + 2 * k;
    const DD t = div(mul(s, r2), static_cast<double>(n) * static_cast<double>(n + 1));
    s = add({1.0, 0.0}, {-t.hi, -t.lo});
  }
  return s;
}

// pi/2 in three parts of 33 bits and the rest: k times each part is exact
// for |k| < 2^20.
constexpr double kPio2_1 = 1.57079632673412561417e+00;
constexpr double kPio2_2 = 6.07710050630396597660e-11;
constexpr double kPio2_3 = 2.02226624871116645580e-21;
constexpr double kPio2_3t = 8.47842766036889956997e-32;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kMostReduced = 1.6e6;  // below 2^20 * pi/2

// sin(x) for quarter 0, cos(x) for quarter 1 (cos(x) = sin(x + pi/2)).
double sine(double x, int quarter) {
  if (!(std::fabs(x) < kMostReduced)) return quarter == 0 ? std::sin(x) : std::cos(x);
  const double k = std::floor(x * kTwoOverPi + 0.5);
  // r = x - k pi/2, as a double-double.
  DD r = two_sum(x - k * kPio2_1, -(k * kPio2_2));
  r = add(r, {-(k * kPio2_3), -(k * kPio2_3t)});
  const DD r2 = mul(r, r);
  const int q = (static_cast<int>(std::fmod(k, 4.0)) + 4 + quarter) % 4;
  DD v = (q % 2 == 0) ? mul(r, series(r2, 2)) : series(r2, 1);
  if (q >= 2) v = {-v.hi, -v.lo};
  return v.hi + v.lo;
}

}  // namespace

double sin(double x) { return sine(x, 0); }
double cos(double x) { return sine(x, 1); }

}  // namespace pc
