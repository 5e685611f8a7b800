/*
 * Turns counts, fractions, rates and durations into the short texts the screens show. Byte counts,
 * memory totals and rates all end in formatBytes, which picks the binary or the decimal writer by
 * the units the caller passes. Percentages are rounded on their decimal digits, and decimal byte
 * counts in whole-number arithmetic, so binary fractions cannot tip a tie. Values with no sensible
 * reading become a dash or zero, depending on the method.
 */
#include "theme/Formatters.h"

#include <QLocale>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "engine/Stats.h"
#include "platform/NumberText.h"
#include "platform/UserDefaults.h"

namespace velnor::theme {

namespace {

const QString kPlaceholder = QStringLiteral("\u2014");

QString decimal(qint64 n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

QString fixed(double v, int digits) {
    return platform::formatFixed(v, digits);
}

// Rounds a decimal digit string with `pointPos` digits before the point to `digits` fraction
// digits, half to even as the desktop's number formatters do. Returns the integer and fraction
// digit strings.
std::pair<std::string, std::string> roundHalfEven(std::string mantissa, int pointPos, int digits) {
    // Pad so that the point lies inside the digits and enough fraction digits exist.
    if (pointPos <= 0) {
        // Leading zeros put at least one digit before the point: "5" with pointPos 0 becomes "05"
        // with pointPos 1, that is 0.5.
        mantissa.insert(0, std::string(size_t(1 - pointPos), '0'));
        pointPos = 1;
    }
    // The one digit beyond those kept guarantees that `rest` is not empty when rest[0] is read
    // below.
    if (int(mantissa.size()) < pointPos + digits + 1)
        mantissa.append(size_t(pointPos + digits + 1 - int(mantissa.size())), '0');
    const size_t keep = size_t(pointPos + digits);
    const std::string rest = mantissa.substr(keep);
    std::string kept = mantissa.substr(0, keep);
    bool up = false;
    if (rest[0] > '5') {
        up = true;
    } else if (rest[0] == '5') {
        // A 5 is a tie only when nothing but zeros follows. On a tie the last kept digit decides:
        // 1.5 goes up to 2, while 0.5 stays at 0.
        const bool moreAfter = rest.find_first_not_of('0', 1) != std::string::npos;
        const int last = kept.empty() ? 0 : kept.back() - '0';
        up = moreAfter || (last % 2 == 1);
    }
    if (up) {
        // Carries through trailing nines. When every kept digit was a nine, a new leading 1 is
        // added and the point moves with it: "99" followed by 5 becomes "100" with pointPos 3.
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[size_t(i)] == '9') {
            kept[size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++kept[size_t(i)];
        } else {
            kept.insert(0, 1, '1');
            ++pointPos;
        }
    }
    std::string intPart = kept.substr(0, size_t(pointPos));
    std::string fracPart = kept.substr(size_t(pointPos));
    const size_t nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    return {intPart, fracPart};
}

}  // namespace

ByteUnits byteUnits(const platform::UserDefaults& defaults) {
    return defaults.boolValue(QStringLiteral("preferBinaryUnits"), false) ? ByteUnits::binary
                                                                          : ByteUnits::decimal;
}

// The word follows `count` alone; `number` is written as given and is not compared with it.
QString countedText(const QString& number, qint64 count, QStringView one, QStringView many) {
    QString text = number;
    text += u' ';
    text += count == 1 ? one : many;
    return text;
}

QString countedText(qint64 count, QStringView one, QStringView many) {
    return countedText(QString::number(count), count, one, many);
}

QString formatPercent(double fraction, int fractionDigits) {
    if (!std::isfinite(fraction))
        return kPlaceholder;
    const int digits = std::max(fractionDigits, 0);
    // The shortest decimal form of the value, moved two places: the percentage in decimal, as the
    // desktop's percent formatter computes it, so 0.1234 is exactly 12.34 before rounding.
    char buf[64];
    // Works on the magnitude; the sign is added later, once it is known whether the rounded result
    // is zero.
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(fraction), std::chars_format::scientific);
    const std::string sci(buf, r.ptr);
    const size_t e = sci.find('e');
    std::string mantissa;
    for (size_t i = 0; i < e; ++i) {
        if (sci[i] != '.')
            mantissa += sci[i];
    }
    int exponent = 0;
    size_t expStart = e + 1;
    if (sci[expStart] == '+')
        ++expStart;  // from_chars takes no plus sign
    std::from_chars(sci.data() + expStart, sci.data() + sci.size(), exponent);
    // Scientific form has one digit before the point, hence the 1; the 2 multiplies by a hundred.
    // 0.1234 is 1.234e-01, so pointPos is 2 and the digits "1234" read 12.34.
    const int pointPos = exponent + 1 + 2;
    auto [intPart, fracPart] = roundHalfEven(mantissa, pointPos, digits);

    const QLocale locale;
    QString out;
    // A small negative value that rounds away shows no minus sign: -0.001 with no fraction digits
    // is "0%".
    const bool isZero = intPart == "0" && fracPart.find_first_not_of('0') == std::string::npos;
    if (fraction < 0 && !isZero)
        out += locale.negativeSign();
    const bool group = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
    for (size_t i = 0; i < intPart.size(); ++i) {
        // Separators are counted from the right in threes: in "1234" one goes in before the 2,
        // where three digits remain.
        if (group && i > 0 && (intPart.size() - i) % 3 == 0)
            out += locale.groupSeparator();
        out += QLatin1Char(intPart[i]);
    }
    if (digits > 0) {
        out += locale.decimalPoint();
        out += QString::fromLatin1(fracPart.data(), int(fracPart.size()));
    }
    out += locale.percent();
    return out;
}

QString formatBytesBinary(qint64 count) {
    if (count < 1024)
        return decimal(std::max<qint64>(count, 0)) + QStringLiteral(" bytes");
    static const std::array<const char*, 5> units{"bytes", "KiB", "MiB", "GiB", "TiB"};
    double x = double(count) / 1024.0;
    size_t unit = 1;
    // Stops at TiB, the last entry of the table, so larger counts just grow in front of that unit.
    while (x >= 1024 && unit < 4) {
        x /= 1024.0;
        ++unit;
    }
    return fixed(x, x < 10 ? 1 : 0) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString formatByteCountDecimal(qint64 count) {
    if (count == 0)
        return QStringLiteral("Zero KB");
    const bool negative = count < 0;
    // Widened before negating, because the smallest qint64 has no positive counterpart in 64 bits.
    // The products with `scale` further down need the room too.
    const unsigned __int128 magnitude =
        negative ? (unsigned __int128)(-(__int128)count) : (unsigned __int128)count;
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (magnitude < 1000) {
        const QString n = sign + decimal(qint64(magnitude));
        return n + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    static const std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    static const std::array<int, 6> fractionDigits{0, 1, 2, 2, 2, 2};
    unsigned __int128 divisor = 1000;
    size_t unit = 0;
    // Finds the largest unit that leaves at least 1 before rounding: 1500000 stops at MB with
    // divisor 1000000.
    while (unit + 1 < units.size() && magnitude >= divisor * 1000) {
        divisor *= 1000;
        ++unit;
    }
    // Exact decimal rounding (half to even) at the unit's fraction digits; a value that rounds up
    // to 1000 moves on to the next unit ("1 MB", not "1000 KB").
    for (;;) {
        const int digits = fractionDigits[unit];
        unsigned __int128 scale = 1;
        for (int i = 0; i < digits; ++i)
            scale *= 10;
        const unsigned __int128 scaled = magnitude * scale;
        unsigned __int128 q = scaled / divisor;
        const unsigned __int128 rem = scaled % divisor;
        if (rem * 2 > divisor || (rem * 2 == divisor && (q & 1)))
            ++q;
        // 999500 gives q = 999 with exactly half left over; 999 is odd, so q becomes 1000 and the
        // value is worked out again from the unrounded magnitude as "1 MB". 998500 ties on the
        // even 998 and stays "998 KB".
        if (q >= 1000 * scale && unit + 1 < units.size()) {
            divisor *= 1000;
            ++unit;
            continue;
        }
        const qint64 whole = qint64(q / scale);
        qint64 frac = qint64(q % scale);
        QString text = sign + decimal(whole);
        if (digits > 0 && frac != 0) {
            // The fraction is padded to its full width before its trailing zeros go: 1050000000
            // gives q = 105, whole 1 and frac 5, which must read "1.05 GB" and not "1.5 GB".
            QString f = decimal(frac).rightJustified(digits, QLatin1Char('0'));
            while (f.endsWith(QLatin1Char('0')))
                f.chop(1);
            text += QLatin1Char('.') + f;
        }
        return text + QLatin1Char(' ') + QLatin1String(units[unit]);
    }
}

QString formatBytes(qint64 count, ByteUnits units) {
    return units == ByteUnits::binary ? formatBytesBinary(count) : formatByteCountDecimal(count);
}

QString formatBytes(quint64 count, ByteUnits units) {
    // Counts above the signed range lie outside what callers pass; they read as the largest one.
    const qint64 signedCount = count > quint64(std::numeric_limits<qint64>::max())
                                   ? std::numeric_limits<qint64>::max()
                                   : qint64(count);
    return formatBytes(signedCount, units);
}

QString formatMemoryTotal(quint64 bytes, ByteUnits units) {
    return bytes == 0 ? kPlaceholder : formatBytes(bytes, units);
}

QString formatRate(double bytesPerSecond, ByteUnits units) {
    // Not-a-number, negative and infinite rates are never shown as such: they read as 0.
    double v = bytesPerSecond;
    if (!std::isfinite(v) || v < 0)
        v = 0;
    // Converting a double beyond the qint64 range is undefined, so the cut is made at 9.2e18, a
    // little below the limit of about 9.22e18.
    const qint64 count = v >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(v);
    return formatBytes(count, units) + QStringLiteral("/s");
}

QString formatMinutes(qint64 minutes) {
    if (minutes < 0)
        return kPlaceholder;
    if (minutes < 60)
        return decimal(minutes) + QLatin1Char('m');
    const qint64 h = minutes / 60;
    const qint64 r = minutes % 60;
    if (r == 0)
        return decimal(h) + QLatin1Char('h');
    return decimal(h) + QStringLiteral("h ") + decimal(r) + QLatin1Char('m');
}

// Seconds left over are dropped, and lower units are written even when zero: 3600 gives "1h 0m",
// where formatMinutes(60) gives "1h". 90060 seconds give "1d 1h 1m".
QString formatUptime(double seconds) {
    double v = seconds;
    if (!std::isfinite(v) || v < 0)
        v = 0;
    const qint64 s = v >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(v);
    const qint64 d = s / 86400;
    const qint64 h = (s % 86400) / 3600;
    const qint64 m = (s % 3600) / 60;
    if (s < 3600)
        return decimal(m) + QLatin1Char('m');
    if (s < 86400)
        return decimal(h) + QStringLiteral("h ") + decimal(m) + QLatin1Char('m');
    return decimal(d) + QStringLiteral("d ") + decimal(h) + QStringLiteral("h ") + decimal(m) +
           QLatin1Char('m');
}

QString thermalWord(engine::ThermalLevel level) {
    return engine::thermalStateWord(level);
}

}  // namespace velnor::theme
