#pragma once

// Installed fonts that tests look for.

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <cmath>
#include <optional>

namespace velnor::test {

enum class SymbolFonts { allowed, skipped };

// An installed Latin family at 20 px whose digits differ in width (figures matter there), if any.
// Only the advances count, so a dingbat font whose digit places hold pictures serves too unless
// `symbols` skips the families that also cover symbols (where the digits are to be seen).
inline std::optional<QFont> proportionalDigitFont(SymbolFonts symbols = SymbolFonts::allowed) {
    for (const QString& family : QFontDatabase::families()) {
        QFont f(family);
        f.setPixelSize(20);
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        if (!QFontInfo(f).exactMatch() || !systems.contains(QFontDatabase::Latin) ||
            (symbols == SymbolFonts::skipped && systems.contains(QFontDatabase::Symbol)))
            continue;
        const QFontMetricsF fm(f);
        if (std::abs(fm.horizontalAdvance(QStringLiteral("1")) -
                     fm.horizontalAdvance(QStringLiteral("8"))) > 1)
            return f;
    }
    return std::nullopt;
}

}  // namespace velnor::test
