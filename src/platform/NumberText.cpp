#include "platform/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace velnor::platform {

QString formatFixed(double value, int decimals) {
    if (!std::isfinite(value))
        return QStringLiteral("\u2014");
    // Large enough for DBL_MAX with every fraction digit asked for.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                 std::clamp(decimals, 0, 60));
    if (r.ec != std::errc())
        return QStringLiteral("\u2014");
    return QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf));
}

}  // namespace velnor::platform
