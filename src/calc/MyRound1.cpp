// The tax computation: the arithmetic of the old program's 80-bit extended
// floating point, reproduced exactly over integers (the anonymous namespace);
// RoundRub, the whole-rouble rounding of the paper form; ComputeTotals, the
// declaration's derived figures and their limits; and the figures printed on
// the form and in the export file's totals line.

#include "calc/MyRound1.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

// Largest amount of twelve rouble digits, and of twelve rouble and two kopeck digits.
constexpr Int128 kL12 = 9'999'999'999'990'000;
constexpr Int128 kL12_2 = 9'999'999'999'999'900;

[[gnu::always_inline]] inline int BitLength(UInt128 v) {
  auto hi = static_cast<std::uint64_t>(v >> 64);
  auto lo = static_cast<std::uint64_t>(v);
  if (hi != 0) return 128 - __builtin_clzll(hi);
  if (lo != 0) return 64 - __builtin_clzll(lo);
  return 0;
}

// A number of the 80-bit extended format: (-1)^neg * mant * 2^exp, the
// mantissa either 0 or with its top bit set. The exponent range of the real
// format is never reached by money, so it is not modelled.
struct Ext {
  bool neg = false;
  std::uint64_t mant = 0;
  int exp = 0;
};

// mag * 2^exp, plus something below one unit of its last bit when sticky,
// rounded to 64 bits, ties to even. Callers give at least 66 bits whenever
// sticky is set, so the rounding position lies above the sticky part.
[[gnu::always_inline]] inline Ext Round(bool neg, UInt128 mag, int exp, bool sticky) {
  Ext r;
  if (mag == 0) return r;
  r.neg = neg;
  int bits = BitLength(mag);
  if (bits <= 64) {
    r.mant = static_cast<std::uint64_t>(mag << (64 - bits));
    r.exp = exp - (64 - bits);
    return r;
  }
  int shift = bits - 64;
  UInt128 keep = mag >> shift;
  UInt128 rem = mag & ((UInt128(1) << shift) - 1);
  UInt128 half = UInt128(1) << (shift - 1);
  if (rem > half || (rem == half && (sticky || (keep & 1) != 0))) ++keep;
  if (keep >> 64 != 0) {  // carried into a 65th bit
    keep >>= 1;
    ++shift;
  }
  r.mant = static_cast<std::uint64_t>(keep);
  r.exp = exp + shift;
  return r;
}

[[gnu::always_inline]] inline UInt128 Magnitude(Int128 v) { return v < 0 ? UInt128(0) - static_cast<UInt128>(v) : static_cast<UInt128>(v); }

[[gnu::always_inline]] inline Ext FromInt(Int128 v) { return Round(v < 0, Magnitude(v), 0, false); }

Ext Mul(Ext a, Ext b) {
  if (a.mant == 0 || b.mant == 0) return Ext{};
  return Round(a.neg != b.neg, static_cast<UInt128>(a.mant) * b.mant, a.exp + b.exp, false);
}

// Division by a small positive integer (the divisors of the computation are
// 10, 100, 10000): the mantissa times 2^64 over d, by long division in 32-bit
// digits, so that every step divides 64 bits by a constant.
template <std::uint32_t d>
[[gnu::always_inline]] inline Ext Div(Ext a) {
  if (a.mant == 0) return Ext{};
  const std::uint64_t high = a.mant / d;
  const std::uint64_t r0 = a.mant % d;
  const std::uint64_t x1 = r0 << 32;  // r0 < d < 2^32: no bit is lost
  const std::uint64_t x2 = (x1 % d) << 32;
  const std::uint64_t low = (x1 / d) << 32 | x2 / d;
  const UInt128 quotient = static_cast<UInt128>(high) << 64 | low;
  return Round(a.neg, quotient, a.exp - 64, x2 % d != 0);
}

[[gnu::always_inline]] inline Ext Add(Ext a, Ext b) {
  if (a.mant == 0) return b;
  if (b.mant == 0) return a;
  if (b.exp > a.exp || (b.exp == a.exp && b.mant > a.mant)) std::swap(a, b);
  // a has the larger magnitude. Both are widened by 62 bits, which leaves room
  // for the carry and keeps every bit of b unless it lies far below a.
  UInt128 big = static_cast<UInt128>(a.mant) << 62;
  UInt128 small = static_cast<UInt128>(b.mant) << 62;
  int d = a.exp - b.exp;
  bool sticky = false;
  if (d >= 128) {
    small = 0;
    sticky = true;
  } else if (d > 0) {
    sticky = (small & ((UInt128(1) << d) - 1)) != 0;
    small >>= d;
  }
  UInt128 mag;
  if (a.neg == b.neg) {
    mag = big + small;
  } else {
    // The part of b lost to sticky still lowers the difference below big - small.
    mag = big - small - (sticky ? 1 : 0);
  }
  return Round(a.neg, mag, a.exp - 62, sticky);
}

struct IntResult {
  std::int64_t value = 0;
  bool saturated = false;
};

// Store into a 64-bit integer, rounding to nearest with ties to even; what does
// not fit saturates (the processor would store its "integer indefinite").
[[gnu::always_inline]] inline IntResult ToInt(Ext x) {
  if (x.mant == 0) return {};
  UInt128 mag;
  if (x.exp >= 0) {
    if (x.exp >= 64) return {x.neg ? kI64Min : kI64Max, true};
    mag = static_cast<UInt128>(x.mant) << x.exp;
  } else {
    int sh = -x.exp;
    if (sh >= 128) return {};  // below 2^-64: rounds to 0
    UInt128 m = x.mant;
    mag = m >> sh;
    UInt128 rem = m & ((UInt128(1) << sh) - 1);
    UInt128 half = UInt128(1) << (sh - 1);
    if (rem > half || (rem == half && (mag & 1) != 0)) ++mag;
  }
  UInt128 limit = x.neg ? UInt128(1) << 63 : (UInt128(1) << 63) - 1;
  if (mag > limit) return {x.neg ? kI64Min : kI64Max, true};
  std::int64_t v = x.neg ? static_cast<std::int64_t>(UInt128(0) - mag) : static_cast<std::int64_t>(mag);
  return {v, false};
}

// Store into a double: 53 bits, ties to even.
double ToDouble(Ext x) {
  if (x.mant == 0) return 0.0;
  std::uint64_t keep = x.mant >> 11;
  std::uint64_t rem = x.mant & 0x7FF;
  int exp = x.exp + 11;
  if (rem > 0x400 || (rem == 0x400 && (keep & 1) != 0)) ++keep;
  if (keep >> 53 != 0) {
    keep >>= 1;
    ++exp;
  }
  double d = std::ldexp(static_cast<double>(keep), exp);  // exact: keep has 53 bits
  return x.neg ? -d : d;
}

// The extended value nearest to 0.3.
const Ext kPoint3 = Div<10>(FromInt(3));

IntResult TaxAt30Units(Int128 taxableSum) { return ToInt(Mul(FromInt(taxableSum), kPoint3)); }

// rate / 100; entries mostly share a few rates, so a loop keeps the last one.
struct RateFraction {
  std::int64_t rate = 0;
  Ext fraction{};  // of rate 0
  const Ext& Of(std::int64_t r) {
    if (r != rate) {
      fraction = Div<100>(FromInt(r));
      rate = r;
    }
    return fraction;
  }
};

[[gnu::always_inline]] inline IntResult AddTaxAtRateUnits(std::int64_t tax, std::int64_t taxable, const Ext& rateFraction) {
  // A 64-bit integer and 10000 are exact in the extended format, so each
  // product below is rounded once, as Mul(FromInt(a), b) rounds it; taken
  // straight from the integers it saves two roundings a step of the
  // special-rate list.
  Ext part;
  if (taxable != 0 && rateFraction.mant != 0)
    part = Round((taxable < 0) != rateFraction.neg, static_cast<UInt128>(Magnitude(taxable)) * rateFraction.mant,
                 rateFraction.exp, false);
  // tax * 10000 is exact, and below 2^64 (tax under 1.8e11 roubles) so is
  // the sum with part at part's last bit: rounded once, that is what Add gives.
  const Int128 scaled = static_cast<Int128>(tax) * 10000;
  Ext sum;
  if (part.mant == 0) {
    sum = FromInt(scaled);
  } else if (Magnitude(scaled) >> 64 == 0 && part.exp >= -62 && part.exp <= 62) {
    const Int128 p = part.neg ? -static_cast<Int128>(part.mant) : static_cast<Int128>(part.mant);
    const Int128 exact = part.exp <= 0 ? (scaled << -part.exp) + p : scaled + (p << part.exp);
    sum = Round(exact < 0, Magnitude(exact), part.exp <= 0 ? part.exp : 0, false);
  } else {
    sum = Add(part, FromInt(scaled));
  }
  return ToInt(Div<10000>(sum));
}

std::int64_t Saturate(Int128 v, bool& saturated) {
  if (v > kI64Max) { saturated = true; return kI64Max; }
  if (v < kI64Min) { saturated = true; return kI64Min; }
  return static_cast<std::int64_t>(v);
}

Money SaturatedMoney(Int128 v) {
  bool ignored = false;
  return Money::FromUnits(Saturate(v, ignored));
}

// Whole roubles of an amount in units as the form gives them, back in units.
std::int64_t WholeRoublesUnits(std::int64_t units, bool& saturated) {
  return Saturate(static_cast<Int128>(RoundRub(Money::FromUnits(units))) * Money::kScale, saturated);
}

struct Sums30 {
  Int128 taxable = 0;
  Int128 withheld = 0;
  Int128 amount = 0;
};

Sums30 SumIncomes30(const TDeclClass& decl) {
  Sums30 s;
  for (const auto& e : decl.Incomes30) {
    s.taxable += e.TaxableAmount.Units();
    s.withheld += e.TaxWithheld.Units();
    s.amount += e.Amount.Units();
  }
  return s;
}

}  // namespace

std::int64_t RoundRub(double roubles) {
  if (std::isnan(roubles)) return 0;
  if (roubles >= 0x1p63) return kI64Max;
  if (roubles < -0x1p63) return kI64Min;
  double whole = std::trunc(roubles);
  double frac = roubles - whole;  // exact
  auto result = static_cast<std::int64_t>(whole);
  if (frac == 0.5) return result + 1;  // half a rouble makes a rouble
  if (frac > 0.5) return result + 1;
  if (frac < -0.5) return result - 1;
  if (frac == -0.5 && result % 2 != 0) return result - 1;  // negative halves go to the even neighbour
  return result;
}

std::int64_t RoundRub(Money amount) { return RoundRub(RoublesAsDouble(amount)); }

Money TaxAt30(Int128 taxableSum) { return Money::FromUnits(TaxAt30Units(taxableSum).value); }

Money AddTaxAtRate(Money tax, Money taxable, Money rate) {
  return Money::FromUnits(AddTaxAtRateUnits(tax.Units(), taxable.Units(), RateFraction().Of(rate.Units())).value);
}

double RoublesAsDouble(Money amount) { return ToDouble(Div<10000>(FromInt(amount.Units()))); }

std::int32_t SheetCountFor(std::int64_t incomes30, std::int64_t incomesSpecial) {
  std::int64_t a = incomes30 > 0 ? incomes30 / 2 + incomes30 % 2 : 0;
  std::int64_t b = incomesSpecial > 0 ? incomesSpecial / 3 + (incomesSpecial % 3 != 0 ? 1 : 0) : 0;
  std::int64_t sheets = std::max<std::int64_t>({1, a, b});
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(sheets >= kMax ? kMax : sheets + 1);
}

TIncomeSums SumIncomes(const TDeclClass& decl) {
  // Sums are carried in 128 bits; anything that does not fit a Money on the
  // way is remembered and makes the totals out of range.
  TIncomeSums sums;
  Sums30 s30 = SumIncomes30(decl);
  sums.Amount30 = s30.amount;
  sums.Withheld30 = s30.withheld;
  Int128 withheld = s30.withheld;
  Int128 amount = s30.amount;

  IntResult tax = TaxAt30Units(s30.taxable);
  bool saturated = tax.saturated;
  RateFraction rate;
  for (const auto& e : decl.IncomesSpecial) {
    // Each income's tax is added and rounded to the unit in turn, so halves of
    // several incomes add up before the rounding to roubles.
    IntResult next = AddTaxAtRateUnits(tax.value, e.TaxableAmount.Units(), rate.Of(e.Rate.Units()));
    saturated |= next.saturated;
    tax.value = next.value;
    withheld += e.TaxWithheld.Units();
    amount += e.Amount.Units();
  }
  sums.Tax = tax.value;
  sums.Saturated = saturated;
  sums.WithheldSum = withheld;
  sums.AmountSum = amount;
  sums.Count30 = static_cast<std::int64_t>(decl.Incomes30.size());
  sums.CountSpecial = static_cast<std::int64_t>(decl.IncomesSpecial.size());
  return sums;
}

TTotals Totals(const TIncomeSums& sums, Money advanceTax) {
  bool saturated = sums.Saturated;
  TTotals t;
  t.WithheldSum = sums.WithheldSum;
  t.AmountSum = sums.AmountSum;
  t.TaxPaidTotal = Money::FromUnits(Saturate(sums.WithheldSum + advanceTax.Units(), saturated));
  t.TaxTotal = Money::FromUnits(WholeRoublesUnits(sums.Tax, saturated));
  Int128 balance = static_cast<Int128>(t.TaxTotal.Units()) - t.TaxPaidTotal.Units();
  Saturate(balance, saturated);   // what is left to pay
  Saturate(-balance, saturated);  // what is to be refunded
  TDeclClass::SettleBalance(t.TaxTotal, t.TaxPaidTotal, t.TaxToPay, t.TaxToRefund);
  t.SheetCount = SheetCountFor(sums.Count30, sums.CountSpecial);

  // Both ways: a negative total that could not be printed is as wrong as a positive one.
  auto beyond = [](Int128 v, Int128 limit) { return v > limit || v < -limit; };
  bool outOfRange = saturated || beyond(t.TaxTotal.Units(), kL12) || beyond(t.TaxPaidTotal.Units(), kL12) ||
                    beyond(t.TaxToRefund.Units(), kL12) || beyond(t.TaxToPay.Units(), kL12) ||
                    beyond(sums.Amount30, kL12_2) || beyond(sums.Withheld30, kL12);
  t.WithinLimits = !outOfRange;
  return t;
}

TTotals Totals(const TDeclClass& decl, Money advanceTax) { return Totals(SumIncomes(decl), advanceTax); }

bool ComputeTotals(TDeclClass& decl) {
  const TTotals t = Totals(decl, decl.AdvanceTax);
  decl.TaxTotal = t.TaxTotal;
  decl.TaxPaidTotal = t.TaxPaidTotal;
  decl.TaxToRefund = t.TaxToRefund;
  decl.TaxToPay = t.TaxToPay;
  decl.SheetCount = t.SheetCount;
  if (!t.WithinLimits) decl.CheckPassed = false;
  return t.WithinLimits;
}

bool Printable(Int128 units) { return units <= kL12_2 && units >= -kL12_2; }

std::int64_t RoundRubUnits(Int128 units) { return RoundRub(SaturatedMoney(units)); }

std::string UnitsText(Int128 units) {
  if (units >= kI64Min && units <= kI64Max) return Money::FromUnits(static_cast<std::int64_t>(units)).ToString();
  const bool negative = units < 0;
  const Int128 mag = negative ? -units : units;  // sums of 64-bit amounts are far from the 128-bit edge
  std::string digits;
  for (Int128 whole = mag / Money::kScale; whole != 0 || digits.empty(); whole /= 10)
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
  std::string frac = std::to_string(static_cast<int>(mag % Money::kScale) + Money::kScale).substr(1);
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  return (negative ? "-" : "") + digits + (frac.empty() ? "" : "." + frac);
}

TFormFigures FormFigures(const TDeclClass& decl) {
  TTotals stored;
  stored.TaxTotal = decl.TaxTotal;
  stored.TaxPaidTotal = decl.TaxPaidTotal;
  stored.TaxToRefund = decl.TaxToRefund;
  stored.TaxToPay = decl.TaxToPay;
  return FormFigures(decl, stored, decl.AdvanceTax);
}

void FormTotals(const TTotals& totals, Money advanceTax, TFormFigures& f) {
  f.Item3 = RoundRub(advanceTax);
  f.Item4_1 = RoundRub(totals.TaxTotal);
  f.Item4_2 = RoundRub(totals.TaxPaidTotal);
  f.Item4_3 = RoundRub(totals.TaxToRefund);
  f.Item4_4 = RoundRub(totals.TaxToPay);
}

TFormFigures FormFigures(const TDeclClass& decl, const TTotals& totals, Money advanceTax) {
  Sums30 s30 = SumIncomes30(decl);
  TFormFigures f;
  f.Item1_1 = SaturatedMoney(s30.taxable);
  f.Item1_2 = RoundRub(SaturatedMoney(s30.withheld));
  FormTotals(totals, advanceTax, f);
  f.Item5_1 = decl.ExpectedIncome;
  Ext advance = Div<10000>(Div<10>(Mul(FromInt(decl.ExpectedIncome.Units()), FromInt(3))));
  f.Item5_2 = RoundRub(ToDouble(advance));
  return f;
}

TIncome30Totals Income30Totals(const TDeclClass& decl) {
  Sums30 s30 = SumIncomes30(decl);
  return {SaturatedMoney(s30.amount), SaturatedMoney(s30.withheld)};
}
