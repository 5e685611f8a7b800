#pragma once

// The contrast of a text as a reader meets it, read from a picture's pixels: the colour most of
// an area has (what the text lies on) against the pixel that stands out from it most (the ink at
// its fullest).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <vector>

#include "theme/Color.h"
#include "theme/Contrast.h"

namespace velnor::test {

struct InkContrast {
    QColor ground;
    QColor ink;
    double ratio = 1;
};

inline InkContrast inkContrast(const QImage& image, const QRect& area) {
    const QRect within = area & image.rect();
    QHash<QRgb, int> counts;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    InkContrast out;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            out.ground = QColor::fromRgb(it.key());
        }
    const theme::Color ground = theme::rgbaComponents(out.ground);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QColor c = QColor::fromRgb(it.key());
        const double ratio = theme::contrastRatio(theme::rgbaComponents(c), ground);
        if (ratio > out.ratio) {
            out.ratio = ratio;
            out.ink = c;
        }
    }
    return out;
}

// The run of one colour other than `outside` that holds `row`'s middle (a capsule on a row):
// from the first to the last pixel of `row` that differs from `outside`, as the area inside it.
inline QRect capsuleWithin(const QImage& image, const QRect& row, const QColor& outside) {
    const int y = row.center().y();
    int left = -1;
    int right = -1;
    for (int x = row.left(); x <= row.right(); ++x)
        if ((image.pixel(x, y) | 0xFF000000u) != (outside.rgb() | 0xFF000000u)) {
            if (left < 0)
                left = x;
            right = x;
        }
    if (left < 0)
        return {};
    // Clear of the rounded ends and the top and bottom edges.
    const int inset = 5;
    return QRect(QPoint(left + inset, y - 4), QPoint(right - inset, y + 4));
}

// The runs of picture rows inside `area` that hold any pixel other than `ground`: the lines of
// text in a column, top to bottom.
inline std::vector<QRect> inkLines(const QImage& image, const QRect& area, const QColor& ground) {
    std::vector<QRect> lines;
    int start = -1;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool ink = false;
        for (int x = area.left(); y <= area.bottom() && x <= area.right() && !ink; ++x)
            ink = (image.pixel(x, y) | 0xFF000000u) != (ground.rgb() | 0xFF000000u);
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            lines.push_back(QRect(area.left(), start, area.width(), y - start));
            start = -1;
        }
    }
    return lines;
}

}  // namespace velnor::test
