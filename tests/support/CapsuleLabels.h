#pragma once

// The labels of a capsule switch read from a picture: each label off the thumb, inside the
// track's inner height (where the highlight under the pointer lies too), and the selected one on
// the thumb, each against the colour most of its cell has (GUI test executables only).

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <vector>

#include "kit/GlassCapsuleSwitcher.h"
#include "support/InkContrast.h"

namespace velnor::test {

struct CapsuleLabelRead {
    QString label;
    InkContrast read;
};

// Every label of `capsule` but the selected one, read from `image`, a picture of `root` (which
// holds the capsule). The thumb must rest on its segment.
inline std::vector<CapsuleLabelRead> offThumbLabels(const QImage& image,
                                                    const ui::GlassCapsuleSwitcher& capsule,
                                                    const QWidget& root) {
    std::vector<CapsuleLabelRead> out;
    const ui::CapsuleLayout m = capsule.layoutMetrics();
    const QPoint at = capsule.mapTo(&root, QPoint());
    for (int i = 0; i < m.count; ++i) {
        if (i == capsule.selectedIndex())
            continue;
        QRectF cell = capsule.labelCell(i);
        cell.setTop(m.inset + 1);
        cell.setBottom(m.height - m.inset - 1);
        const QRect area = cell.toAlignedRect().translated(at);
        out.push_back({capsule.labelFor(capsule.options().at(i)), inkContrast(image, area)});
    }
    return out;
}

// The selected label on the thumb, read from `image`, a picture of `root` (which holds the
// capsule): the thumb's fill inside its inner height, clear of its rounded ends, against the
// label's ink. The thumb must rest on its segment.
inline CapsuleLabelRead onThumbLabel(const QImage& image, const ui::GlassCapsuleSwitcher& capsule,
                                     const QWidget& root) {
    const ui::CapsuleLayout m = capsule.layoutMetrics();
    const int index = capsule.selectedIndex();
    QRectF cell = capsule.labelCell(index);
    cell.adjust(4, 0, -4, 0);
    cell.setTop(m.inset + 2);
    cell.setBottom(m.height - m.inset - 2);
    const QRect area = cell.toAlignedRect().translated(capsule.mapTo(&root, QPoint()));
    return {capsule.labelFor(capsule.options().at(index)), inkContrast(image, area)};
}

}  // namespace velnor::test
