// The window's colours against their contrast targets (WCAG 2): every status
// colour and every tint's text reach 4.5:1, and the outcome tints and a plain
// row differ pairwise by 3:1, so that neither needs hue to be told apart.
#include <gtest/gtest.h>

#include "ui/colours.h"
#include "ui/contrast.h"
#include "ui/status_severity.h"

namespace velmora {
namespace {

// The formula is (lighter + 0.05) / (darker + 0.05), so black on white gives 1.05 / 0.05 = 21.
// Expected ratios are rounded to two decimals, which is why the tolerance is 0.005: blue on black
// is really about 2.444.
TEST(Contrast, MatchesWcagsFormula) {
    const struct {
        Rgb a, b;
        double ratio;
    } cases[] = {
        {{0, 0, 0}, {255, 255, 255}, 21.0},
        {{255, 255, 255}, {0, 0, 0}, 21.0},  // order does not matter
        {{45, 45, 48}, {45, 45, 48}, 1.0},
        // The well-known grey that just misses AA on white.
        {{0x77, 0x77, 0x77}, {255, 255, 255}, 4.48},
        {{255, 0, 0}, {255, 255, 255}, 4.00},
        {{0, 0, 255}, {0, 0, 0}, 2.44},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.005);
    }
    EXPECT_DOUBLE_EQ(RelativeLuminance({0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(RelativeLuminance({255, 255, 255}), 1.0);
}

TEST(StatusColours, EverySeverityReadsOnTheStatusLinesBackground) {
    for (const StatusSeverity severity :
         {StatusSeverity::kInformation, StatusSeverity::kWarning, StatusSeverity::kFailure}) {
        EXPECT_GE(ContrastRatio(StatusColour(severity), kDarkBackground), 4.5)
            << static_cast<int>(severity);
    }
    // Enough contrast with the background does not make the colours differ from each other, so
    // each pair is compared as well. Two colours count as equal only if all three channels match.
    const Rgb colours[] = {kInformationColour, kWarningColour, kFailureColour};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) {
            const Rgb a = colours[i];
            const Rgb b = colours[j];
            EXPECT_FALSE(a.red == b.red && a.green == b.green && a.blue == b.blue) << i << j;
        }
    }
}

// All verified gives information, none gives a failure and anything between a warning. With 0 of 0
// both ends apply, and it must count as all verified, not as a failure.
TEST(StatusColours, AllVerifiedIsNewsSomeAWarningNoneAFailure) {
    const struct {
        std::size_t verified, cameras;
        StatusSeverity severity;
    } cases[] = {
        {4, 4, StatusSeverity::kInformation}, {3, 4, StatusSeverity::kWarning},
        {1, 4, StatusSeverity::kWarning},     {0, 4, StatusSeverity::kFailure},
        {0, 1, StatusSeverity::kFailure},     {1, 1, StatusSeverity::kInformation},
        {0, 0, StatusSeverity::kInformation},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VerifiedSeverity(c.verified, c.cameras), c.severity)
            << c.verified << " of " << c.cameras;
    }
}

TEST(RowColours, EveryTintsTextReadsAndTheOutcomesDifferFromEachOtherAndAPlainRow) {
    const struct {
        const char* name;
        RowColours colours;
    } tints[] = {
        {"same IP", kSameIpRow},    {"other subnet", kOtherSubnetRow},
        {"verified", kVerifiedRow}, {"not verified", kUnverifiedRow},
        {"plain", kPlainRow},
    };
    // Text is measured against its own row's background, since each tint brings both colours.
    for (const auto& tint : tints) {
        EXPECT_GE(ContrastRatio(tint.colours.text, tint.colours.background), 4.5) << tint.name;
    }
    // Only the backgrounds of the verified, not verified and plain rows are compared here; the
    // same IP and other subnet tints are held to the text contrast alone.
    const struct {
        const char* names;
        Rgb a, b;
    } outcomes[] = {
        {"verified / not verified", kVerifiedRow.background, kUnverifiedRow.background},
        {"verified / plain", kVerifiedRow.background, kPlainRow.background},
        {"not verified / plain", kUnverifiedRow.background, kPlainRow.background},
    };
    for (const auto& pair : outcomes) {
        EXPECT_GE(ContrastRatio(pair.a, pair.b), 3.0) << pair.names;
    }
}

}  // namespace
}  // namespace velmora
