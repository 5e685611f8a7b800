#pragma once

#include <QString>
#include <charconv>
#include <cmath>

namespace velnor::insights {

// A number written like C's "%.Nf" in the C locale, whatever the user's locale. A figure that
// is not a number is written as 0.
inline QString fixed(double value, int decimals) {
    if (!std::isfinite(value))
        value = 0;
    char buf[64];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buf, static_cast<qsizetype>(end - buf));
}

}  // namespace velnor::insights
