// A disclosure group's label (the Diagnostics panel's) reads at 4.5:1 on the panel, open or
// closed, light and dark, measured from its pixels.

#include <gtest/gtest.h>

#include <QHBoxLayout>

#include "features/remote/view/RemoteScreenWidgets.h"
#include "kit/KitColors.h"
#include "support/InkContrast.h"
#include "support/PlainGround.h"
#include "support/Screenshot.h"

using namespace velnor;

TEST(DisclosureHeader, ItsTitleReadsOnThePanel) {
    for (const bool open : {false, true}) {
        for (const bool dark : {false, true}) {
            test::PlainGround panel(ui::controlBackgroundColor());
            auto* layout = new QHBoxLayout(&panel);
            layout->setContentsMargins(12, 12, 12, 12);
            auto* header = new remote::DisclosureHeader(QStringLiteral("wrench.adjustable"),
                                                        QStringLiteral("Diagnostics"), open);
            layout->addWidget(header, 0, Qt::AlignLeft);
            const QImage image = test::renderWidget(panel, QSize(200, 44), dark);
            // The title, after the chevron and the symbol.
            const QRect title(header->mapTo(&panel, QPoint(37, 0)),
                              QSize(header->width() - 37, header->height()));
            const test::InkContrast read = test::inkContrast(image, title);
            EXPECT_GE(read.ratio, 4.5)
                << (open ? "open" : "closed") << (dark ? " dark " : " light ")
                << read.ink.name().toStdString() << " on " << read.ground.name().toStdString();
        }
    }
}
