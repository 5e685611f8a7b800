/*
 * Pins the text formatFixed makes of a double: its rounding, the dash for values that are not
 * finite, and the decimal point under a comma locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "platform/NumberText.h"

using velnor::platform::formatFixed;

TEST(NumberText, FixedDecimalsRoundLikeTheCFormat) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Rounding follows the stored binary value: 6.25 is an exact half and goes to 6.2, while 1.005
    // is stored just below the half and gives 1.00. A negative count gives no decimals.
    const Case cases[] = {
        // Exact binary halves go to the even digit.
        {0.25, 1, "0.2"},
        {6.25, 1, "6.2"},
        {12.25, 1, "12.2"},
        {0.75, 1, "0.8"},
        {12.35, 1, "12.3"},  // stored just below .35
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {-6.25, 1, "-6.2"},
        // Not exact halves round to nearest.
        {12.34, 1, "12.3"},
        {0.15, 1, "0.1"},  // 0.1499999…
        {1.005, 2, "1.00"},
        {9.96, 1, "10.0"},
        {0.0, 2, "0.00"},
        {42.0, -3, "42"},
        {std::numeric_limits<double>::quiet_NaN(), 1, "\u2014"},
        {inf, 1, "\u2014"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFixed(c.value, c.decimals), QString::fromUtf8(c.expected))
            << c.value << " with " << c.decimals;
}

TEST(NumberText, DecimalPointWhateverTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the returned text.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // EXPECT rather than ASSERT, so a failure still reaches the restore below.
    EXPECT_EQ(formatFixed(12.25, 1), QStringLiteral("12.2"));
    std::setlocale(LC_NUMERIC, saved.c_str());
}
