/*
 * Pins the exact text the formatters give for counts, byte sizes, rates, durations and
 * percentages, mostly with tables of inputs and expected strings walked in a loop. Rows sit on
 * either side of a threshold, so a changed rounding rule or unit limit fails at the row it moved.
 * Rates and byte sizes share the same unit setting and unit names, so a change to one style tends
 * to show in several tests. The last two tests change process-wide locale state and put it back at
 * their end, which non-fatal EXPECT checks always let them reach.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>
#include <cmath>
#include <limits>

#include "platform/UserDefaults.h"
#include "theme/Formatters.h"

using namespace velnor::theme;
using velnor::platform::MemoryUserDefaults;

// A count's word agrees with it: one is singular, everything else (zero and negatives included)
// plural; the number is written as the caller gives it.
TEST(Formatters, CountedText) {
    const struct {
        qint64 count;
        const char* text;
    } cases[] = {
        {0, "0 files"}, {1, "1 file"}, {2, "2 files"}, {-1, "-1 files"}, {11, "11 files"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countedText(c.count, u"file", u"files"), QString(c.text)) << c.count;
    // Here the caller has already written the number, so the count only picks the word: "1,000"
    // keeps its comma while 1000 selects "items".
    EXPECT_EQ(countedText(QStringLiteral("1,000"), 1000, u"item", u"items"), "1,000 items");
    EXPECT_EQ(countedText(QStringLiteral("1"), 1, u"item", u"items"), "1 item");
}

TEST(Formatters, BinaryBytes) {
    // The unit and the number of decimals follow the unrounded value: one decimal below 10, none
    // from 10 on. So 10239 / 1024 = 9.999 prints as "10.0", and 1048575 stays in KiB as "1024".
    // The largest qint64 is about 2^63, and 2^63 / 2^40 gives 8388608 TiB.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 bytes"},
        {-5, "0 bytes"},
        {1, "1 bytes"},  // no singular form
        {1023, "1023 bytes"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {10239, "10.0 KiB"},  // 9.999 is below 10 before rounding
        {10240, "10 KiB"},
        {1048575, "1024 KiB"},  // still below 1024 KiB before rounding
        {1048576, "1.0 MiB"},
        {1073741824, "1.0 GiB"},
        {5 * (qint64(1) << 50), "5120 TiB"},  // nothing above TiB
        {std::numeric_limits<qint64>::max(), "8388608 TiB"},
    };
    for (const auto& [count, text] : cases) {
        SCOPED_TRACE(count);
        EXPECT_EQ(formatBytesBinary(count), QString::fromUtf8(text));
    }
}

TEST(Formatters, DecimalBytesInTheDesktopFileStyle) {
    // KB shows no decimals, MB at most one, and GB and above at most two, with trailing zeros
    // dropped. Ties go to the even digit, so 1.25 MB becomes 1.2 and 1.35 becomes 1.4. Rounding
    // can carry into the next unit: 999.995 GB rounds to 1000 and prints as "1 TB". The smallest
    // qint64 has no positive counterpart in its own type, so its magnitude cannot come from plain
    // negation.
    const std::pair<qint64, const char*> cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},  // half to even
        {2500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},  // rounds up into the next unit
        {1'000'000, "1 MB"},
        {1'250'000, "1.2 MB"},
        {1'350'000, "1.4 MB"},
        {15'300'000, "15.3 MB"},
        {1'234'567'890, "1.23 GB"},
        {1'200'000'000, "1.2 GB"},  // no zero padding
        {12'884'901'888, "12.88 GB"},
        {999'995'000'000, "1 TB"},
        {2'500'000'000'000'000, "2.5 PB"},
        {std::numeric_limits<qint64>::max(), "9.22 EB"},
        {-1, "-1 byte"},
        {-1500, "-2 KB"},
        {std::numeric_limits<qint64>::min(), "-9.22 EB"},
    };
    for (const auto& [count, text] : cases) {
        SCOPED_TRACE(count);
        EXPECT_EQ(formatByteCountDecimal(count), QString::fromUtf8(text));
    }
}

TEST(Formatters, BytesInTheUnitsOfTheSetting) {
    MemoryUserDefaults defaults;
    EXPECT_EQ(byteUnits(defaults), ByteUnits::decimal);  // absent means off
    defaults.setValue("preferBinaryUnits", true);
    EXPECT_EQ(byteUnits(defaults), ByteUnits::binary);
    defaults.setValue("preferBinaryUnits", false);
    EXPECT_EQ(byteUnits(defaults), ByteUnits::decimal);

    EXPECT_EQ(formatBytes(qint64(1536), ByteUnits::decimal), "2 KB");
    EXPECT_EQ(formatBytes(qint64(-1536), ByteUnits::decimal), "-2 KB");
    EXPECT_EQ(formatBytes(quint64(1536), ByteUnits::decimal), "2 KB");
    EXPECT_EQ(formatBytes(qint64(1536), ByteUnits::binary), "1.5 KiB");
    // The binary style floors negatives at zero, whereas the decimal style keeps the sign.
    EXPECT_EQ(formatBytes(qint64(-1536), ByteUnits::binary), "0 bytes");
    EXPECT_EQ(formatBytes(quint64(1536), ByteUnits::binary), "1.5 KiB");
    // Counts above the qint64 range are capped at its maximum; uncapped, 2^64 / 2^40 would give
    // 16777216 TiB.
    EXPECT_EQ(formatBytes(std::numeric_limits<quint64>::max(), ByteUnits::binary), "8388608 TiB");
}

TEST(Formatters, Rates) {
    // Infinity and NaN count as no traffic, while a finite rate too big for qint64, such as 1e30,
    // is held at the largest count.
    const std::pair<double, const char*> binary[] = {
        {1536.9, "1.5 KiB/s"},       {-20, "0 bytes/s"},
        {std::nan(""), "0 bytes/s"}, {std::numeric_limits<double>::infinity(), "0 bytes/s"},
        {1e30, "8388608 TiB/s"},
    };
    for (const auto& [rate, text] : binary) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(formatRate(rate, ByteUnits::binary), QString::fromUtf8(text));
    }
    EXPECT_EQ(formatRate(0, ByteUnits::decimal), "Zero KB/s");
    // A negative rate becomes zero even in decimal units, unlike a negative byte count.
    EXPECT_EQ(formatRate(-3, ByteUnits::decimal), "Zero KB/s");
    EXPECT_EQ(formatRate(1999.99, ByteUnits::decimal), "2 KB/s");
    EXPECT_EQ(formatRate(12'500'000, ByteUnits::decimal), "12.5 MB/s");
}

TEST(Formatters, MinutesAndUptime) {
    // Minutes leave out a zero part and never roll over into days, so 1500 is "25h". A negative
    // value means unknown and gives a dash.
    const std::pair<qint64, const char*> minutes[] = {
        {0, "0m"},   {59, "59m"},   {60, "1h"},     {61, "1h 1m"},
        {120, "2h"}, {1500, "25h"}, {-1, "\u2014"},
    };
    for (const auto& [m, text] : minutes) {
        SCOPED_TRACE(m);
        EXPECT_EQ(formatMinutes(m), QString::fromUtf8(text));
    }
    // Uptime drops leftover seconds and keeps zero parts below the largest unit: 90061 = 86400 +
    // 3600 + 60 + 1 gives "1d 1h 1m".
    const std::pair<double, const char*> uptimes[] = {
        {59.9, "0m"},       {3599, "59m"},        {3600, "1h 0m"},
        {86399, "23h 59m"}, {86400, "1d 0h 0m"},  {90061, "1d 1h 1m"},
        {-5, "0m"},         {std::nan(""), "0m"}, {-std::numeric_limits<double>::infinity(), "0m"},
    };
    for (const auto& [s, text] : uptimes) {
        SCOPED_TRACE(s);
        EXPECT_EQ(formatUptime(s), QString::fromUtf8(text));
    }
}

TEST(Formatters, PercentInTheUserLocale) {
    const QLocale saved;
    // Grouping and decimal signs come from the default locale, so it is fixed here to keep the
    // expected text independent of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    // Values are fractions, so 12.5 means 1,250%. A negative that rounds to zero loses its minus
    // sign, and a negative digit count acts as 0.
    const Case cases[] = {
        {0.5, 0, "50%"},
        {0.1234, 1, "12.3%"},
        {0.5, 1, "50.0%"},  // the digit count is the minimum too
        {0.125, 0, "12%"},  // half to even on the decimal value
        {0.135, 0, "14%"},
        {0.0005, 1, "0.0%"},
        {0.9999, 0, "100%"},
        {12.5, 0, "1,250%"},
        {-0.25, 0, "-25%"},
        {-0.001, 0, "0%"},
        {1e-9, 2, "0.00%"},
        {0.5, -3, "50%"},
        {std::nan(""), 0, "\u2014"},
        {std::numeric_limits<double>::infinity(), 0, "\u2014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatPercent(c.value, c.digits), QString::fromUtf8(c.text));
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatPercent(12.345, 1), QString::fromUtf8("1.234,5%"));
    QLocale::setDefault(saved);
}

TEST(Formatters, FixedFormatsIgnoreTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the returned pointer
    // refers to.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a decimal comma, when the locale exists
    EXPECT_EQ(formatBytesBinary(1536), "1.5 KiB");
    EXPECT_EQ(formatByteCountDecimal(1'500'000), "1.5 MB");
    std::setlocale(LC_NUMERIC, saved.c_str());
}
