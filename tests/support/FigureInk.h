#pragma once

// Whether a widget sets its digits at one advance, read from its pixels: with the app's font
// swapped for one whose digits differ in width, a text drawn with "1"s and the same text drawn
// with "8"s put their first and last characters in the same columns only when each digit takes
// the widest digit's advance (GUI test executables only).

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

#include "support/Fonts.h"

namespace velnor::test {

// While it lives, fonts made from the app's font (as the widgets' are) take a family whose
// digits differ in width, when one is installed.
class ProportionalDigitsScope final {
public:
    ProportionalDigitsScope() : previous_(QApplication::font()) {
        std::optional<QFont> found = proportionalDigitFont(SymbolFonts::skipped);
        if (!found)
            found = proportionalDigitFont(SymbolFonts::allowed);
        if (!found)
            return;
        QFont app = previous_;
        app.setFamilies({found->family()});
        QApplication::setFont(app);
        active_ = true;
    }
    ~ProportionalDigitsScope() { QApplication::setFont(previous_); }
    ProportionalDigitsScope(const ProportionalDigitsScope&) = delete;
    ProportionalDigitsScope& operator=(const ProportionalDigitsScope&) = delete;

    bool active() const { return active_; }

private:
    QFont previous_;
    bool active_ = false;
};

// The columns of `area` holding the leftmost and the rightmost ink of a picture painted on a
// clear background.
struct InkColumns {
    int left = -1;
    int right = -1;
    bool operator==(const InkColumns&) const = default;
};
inline InkColumns inkColumns(const QImage& image, const QRect& area) {
    InkColumns ink;
    const QRect within = area & image.rect();
    for (int x = within.left(); x <= within.right(); ++x)
        for (int y = within.top(); y <= within.bottom(); ++y)
            if (qAlpha(image.pixel(x, y)) > 40) {
                if (ink.left < 0)
                    ink.left = x;
                ink.right = x;
                break;
            }
    return ink;
}

// `widget` painted on a clear picture of its size.
inline QImage paintedClear(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// "<d><d><d>" for a digit, between two marks that are no digits: the text whose ink shows
// where a figure begins and ends.
inline QString markedDigits(QChar digit, int count = 3) {
    return QStringLiteral("%") + QString(count, digit) + QStringLiteral("%");
}

}  // namespace velnor::test
