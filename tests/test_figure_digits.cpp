// Every printed digit of the growth figures, against the same figures worked
// out independently in 256-bit binary floating point (GNU MPFR) and rounded
// there: the characteristic equation solved by Newton's method from 1, the
// logarithms and the rounding to ten decimals MPFR's own.
#include "projection/figure_text.h"
#include "projection/growth_figures.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr mpfr_prec_t BITS = 256;

class Big {
public:
    Big() { mpfr_init2(v_, BITS); mpfr_set_ui(v_, 0, MPFR_RNDN); }
    ~Big() { mpfr_clear(v_); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
    mpfr_ptr get() { return v_; }

private:
    mpfr_t v_;
};

struct Reference {
    std::string growth_rate, doubling_time, generation_time;
};

// v with ten decimals, rounded to nearest by MPFR; empty when v lies within
// 1e-24 of a half-way point, where the program may print fewer digits.
std::string ten_decimals(mpfr_ptr v)
{
    Big scaled, nearest, from_half;
    mpfr_mul_ui(scaled.get(), v, 10000000000UL, MPFR_RNDN);
    mpfr_frac(from_half.get(), scaled.get(), MPFR_RNDN);
    mpfr_sub_d(from_half.get(), from_half.get(), 0.5, MPFR_RNDN);
    mpfr_abs(from_half.get(), from_half.get(), MPFR_RNDN);
    mpfr_div(from_half.get(), from_half.get(), scaled.get(), MPFR_RNDN);
    if (mpfr_cmp_d(from_half.get(), 1e-24) <= 0)
        return "";
    mpfr_rint(nearest.get(), scaled.get(), MPFR_RNDN);
    char* digits = nullptr;
    mpfr_asprintf(&digits, "%.0Rf", nearest.get());
    std::string text(digits);
    mpfr_free_str(digits);
    while (text.size() < 11)
        text.insert(0, "0");
    text.insert(text.size() - 10, ".");
    return text;
}

Reference reference(const std::vector<std::int32_t>& ages)
{
    // f(x) = sum x^-d - 1 is convex and falling, and f(1) >= 0: Newton's
    // method from 1 climbs to the root without overshooting.
    Big x, f, slope, term, step;
    mpfr_set_ui(x.get(), 1, MPFR_RNDN);
    for (int iteration = 0; iteration < 200; ++iteration) {
        mpfr_set_si(f.get(), -1, MPFR_RNDN);
        mpfr_set_ui(slope.get(), 0, MPFR_RNDN);
        for (const std::int32_t d : ages) {
            mpfr_pow_si(term.get(), x.get(), -d, MPFR_RNDN);
            mpfr_add(f.get(), f.get(), term.get(), MPFR_RNDN);
            mpfr_mul_si(term.get(), term.get(), d, MPFR_RNDN);
            mpfr_add(slope.get(), slope.get(), term.get(), MPFR_RNDN);
        }
        mpfr_div(slope.get(), slope.get(), x.get(), MPFR_RNDN);
        mpfr_div(step.get(), f.get(), slope.get(), MPFR_RNDN);
        mpfr_add(x.get(), x.get(), step.get(), MPFR_RNDN);
        if (mpfr_zero_p(step.get()) || mpfr_get_exp(step.get()) < mpfr_get_exp(x.get()) - 240)
            break;
    }
    Reference r;
    r.growth_rate = ten_decimals(x.get());
    Big generation, ln2, lnx, doubling;
    for (const std::int32_t d : ages) {
        mpfr_pow_si(term.get(), x.get(), -d, MPFR_RNDN);
        mpfr_mul_si(term.get(), term.get(), d, MPFR_RNDN);
        mpfr_add(generation.get(), generation.get(), term.get(), MPFR_RNDN);
    }
    r.generation_time = ten_decimals(generation.get());
    mpfr_const_log2(ln2.get(), MPFR_RNDN);
    mpfr_log(lnx.get(), x.get(), MPFR_RNDN);
    mpfr_div(doubling.get(), ln2.get(), lnx.get(), MPFR_RNDN);
    r.doubling_time = ten_decimals(doubling.get());
    return r;
}

// A figure whose reference lies at a half-way point may be printed with
// fewer digits; none of the sets below has one.
void expect_digits(const std::string& printed, const std::string& expected, const std::string& label)
{
    if (expected.empty())
        return;
    EXPECT_EQ(printed, expected) << label;
}

std::string label_of(const std::vector<std::int32_t>& ages)
{
    std::string s = "ages";
    for (const std::int32_t d : ages)
        s += " " + std::to_string(d);
    return s;
}

// Every pair of ages and a spread of triples (about 14,000 of the 1,313,400),
// each against its reference.
TEST(FigureDigits, EveryPrintedDigitIsRight)
{
    std::vector<std::vector<std::int32_t>> sets;
    for (std::int32_t a = 1; a <= 200; ++a)
        for (std::int32_t b = a + 1; b <= 200; ++b) {
            sets.push_back({a, b});
            for (std::int32_t c = b + 1; c <= 200; ++c)
                if ((a * 7919 + b * 104729 + c * 31) % 97 == 0)
                    sets.push_back({a, b, c});
        }
    for (const auto& ages : sets) {
        const std::int32_t typed[3] = {ages[0], ages[1], ages.size() > 2 ? ages[2] : ages[1]};
        const herd::GrowthFigures g = herd::growth_figures(typed);
        const Reference r = reference(ages);
        const std::string label = label_of(ages);
        expect_digits(herd::figure_text(g.precise_growth_rate), r.growth_rate, label + " growth_rate");
        ASSERT_TRUE(g.precise_doubling_time && g.precise_generation_time) << label;
        expect_digits(herd::figure_text(*g.precise_doubling_time), r.doubling_time, label + " doubling_time");
        expect_digits(herd::figure_text(*g.precise_generation_time), r.generation_time, label + " generation_time");
        if (HasFailure())
            break;  // one answer set's report is enough to go on
    }
}

// The answer sets where ten decimals from a double computation went wrong,
// with the true values to more digits than printed.
TEST(FigureDigits, CasesOnceWrongInTheTenthDecimal)
{
    struct Case {
        std::int32_t ages[3];
        const char* figure;
        const char* printed;
        const char* twelve_decimals;  // of the true value, 28.16195599024996 and so on
    };
    const Case cases[] = {
        {{22, 37, 0}, "generation_time", "28.1619559902", "28.161955990250"},
        {{29, 54, 0}, "doubling_time", "40.1619882915", "40.161988291550"},
        {{92, 149, 0}, "generation_time", "115.7778467113", "115.777846711347"},
    };
    for (const Case& c : cases) {
        const herd::GrowthFigures g = herd::growth_figures(c.ages);
        const std::string figure = c.figure;
        const auto value = figure == "doubling_time" ? g.precise_doubling_time : g.precise_generation_time;
        ASSERT_TRUE(value.has_value()) << figure;
        EXPECT_EQ(herd::figure_text(*value), c.printed) << figure;
        EXPECT_EQ(herd::figure_text(*value, 12), c.twelve_decimals) << figure;
        const Reference r = reference({c.ages[0], c.ages[1]});
        EXPECT_EQ(figure == "doubling_time" ? r.doubling_time : r.generation_time, c.printed) << figure;
    }
}

// The text itself: whole numbers bare, rounding at the tenth decimal from
// both halves of the number, fewer digits only where a half-way point is
// within the error bound.
TEST(FigureDigits, TextRoundsFromBothHalves)
{
    struct Case {
        herd::DoubleDouble value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {{3.0, 0.0}, 10, "3"},
        {{0.0, 0.0}, 10, "0"},
        {{1.0, 1e-20}, 10, "1.0000000000"},
        {{1.0, -1e-20}, 10, "1.0000000000"},
        {{0.25, 0.0}, 10, "0.2500000000"},
        {{0.125, 0.0}, 2, "0.1"},             // exactly half-way: not settled at 2, so 1
        {{0.125, 1e-20}, 2, "0.13"},          // the low half decides
        {{0.125, -1e-20}, 2, "0.12"},
        {{2.00000000005, 0.0}, 10, "2.0000000001"},  // the double lies above the half-way point
        {{1.5e-10, 0.0}, 10, "0.0000000001"},        // and this one below it
        {{1.5e-10, 1e-26}, 10, "0.0000000002"},
        {{0.00000000004, 0.0}, 10, "0.0000000000"},
        {{123.45678901234, 0.0}, 10, "123.4567890123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(herd::figure_text(c.value, c.decimals), c.text) << c.text;
}

}  // namespace
