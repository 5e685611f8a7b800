/*
 * Converts colours between the theme's fractional form, QColor and hex text, and blends two of
 * them channel by channel. Text is read into one number that Color::fromHex splits up, and written
 * through channelByte. Channels outside 0-1 are brought into range on the way out, not when a
 * Color is built.
 */
#include "theme/Color.h"

#include "platform/TextParse.h"

#include <cmath>

namespace velnor::theme {

namespace {

// Drops the fraction instead of rounding: 0.5 scales to 127.5 and gives 127, "7F" in hexString.
int channelByte(double fraction) {
    if (!(fraction > 0))
        return 0;  // also NaN
    const double v = std::floor(fraction * 255.0);
    return v >= 255 ? 255 : int(v);
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    return u < 128 ? platform::hexDigitValue(static_cast<char>(u)) : -1;
}

}  // namespace

Color Color::fromHex(quint32 rgb) {
    return fromRgb255(double((rgb >> 16) & 0xFF), double((rgb >> 8) & 0xFF), double(rgb & 0xFF));
}

QColor Color::toQColor() const {
    auto clamp = [](double v) { return v > 1 ? 1.0 : (v > 0 ? v : 0.0); };
    return QColor::fromRgbF(float(clamp(red)), float(clamp(green)), float(clamp(blue)),
                            float(clamp(alpha)));
}

Color rgbaComponents(const QColor& color) {
    if (!color.isValid())
        return kBlack;
    const QColor rgb = color.toRgb();
    return Color{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

Color mix(const Color& c, const Color& target, double t) {
    // c + (target - c) can miss target by a rounding step; a full mix is the target itself.
    if (t == 1)
        return target.withAlpha(1);
    return Color{c.red + (target.red - c.red) * t, c.green + (target.green - c.green) * t,
                 c.blue + (target.blue - c.blue) * t, 1};
}

QString hexString(const Color& color) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", channelByte(color.red),
                  channelByte(color.green), channelByte(color.blue));
    return QString::fromLatin1(buf);
}

std::optional<Color> parseHexColor(const QString& text) {
    QStringView s = QStringView(text).trimmed();
    if (s.startsWith(QLatin1Char('#')))
        s = s.mid(1);
    // Counted before the sign is taken off, so "+12345" passes and reads as 0x012345.
    if (s.size() != 6)
        return std::nullopt;
    // The number reader takes one leading "+" sign; it leaves five digits here.
    if (s.front() == QLatin1Char('+'))
        s = s.mid(1);
    quint32 v = 0;
    for (const QChar c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v * 16 + quint32(d);
    }
    return Color::fromHex(v);
}

}  // namespace velnor::theme
