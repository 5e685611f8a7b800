// The grey words the detail screens paint themselves read at 4.5:1 on the card beneath them,
// light and dark, measured from their pixels: a volume's total and mount point, and the core
// labels on their plates.

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <vector>

#include "features/detail/model/DetailRules.h"
#include "features/detail/view/CPUDetailView.h"
#include "features/detail/view/DiskCards.h"
#include "kit/SoftTile.h"
#include "support/InkContrast.h"
#include "support/PlainGround.h"
#include "support/Screenshot.h"

using namespace velnor;
using namespace velnor::ui;
using namespace velnor::ui::detail;

namespace {}  // namespace

TEST(DetailGreyTexts, AVolumesTotalAndMountPointReadOnTheCard) {
    for (const bool dark : {false, true}) {
        test::PlainGround card(softTileFill());
        auto* layout = new QHBoxLayout(&card);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* row = new VolumeRow;
        layout->addWidget(row);
        row->set(engine::DiskVolume{"Backup Drive", "/media/u/Backup Drive", 2'000'000'000'000,
                                    1'000'000'000'000, 1'000'000'000'000, false, false},
                 {0x1A71C4, 0x4EA1F3}, false);
        const QSize size(560, row->height());
        card.resize(size);
        const QImage image = test::renderWidget(card, size, dark);
        const QColor ground = image.pixelColor(1, 1);
        // The last line of the usage column (the percentage over the total) and of the name
        // column (the name over the mount point).
        const std::vector<QRect> usage =
            test::inkLines(image, QRect(size.width() - 14 - 70, 0, 70, size.height()), ground);
        const std::vector<QRect> name =
            test::inkLines(image, QRect(14 + 34 + 14, 0, 90, size.height()), ground);
        ASSERT_EQ(usage.size(), 2u);
        ASSERT_EQ(name.size(), 2u);
        for (const auto& [what, area] :
             {std::pair{"total", usage.back()}, std::pair{"mount point", name.back()}}) {
            const test::InkContrast read = test::inkContrast(image, area);
            EXPECT_GE(read.ratio, 4.5)
                << what << (dark ? " dark " : " light ") << read.ink.name().toStdString() << " on "
                << read.ground.name().toStdString();
        }
    }
}

TEST(DetailGreyTexts, CoreLabelsReadOnTheirPlates) {
    test::AppearanceScope scope(false, /*reduceMotion=*/true);
    for (const bool dark : {false, true}) {
        test::PlainGround card(softTileFill());
        auto* grid = new CoreGrid(&card);
        grid->setValues({0.2, 0.5, 0.7, 0.1}, DetailColors::from(nullptr));
        grid->resize(320, grid->heightForWidth(320));
        card.resize(grid->size());
        const QImage image = test::renderWidget(card, card.size(), dark);
        // The first cell's label: across the cell's top, inside its padding.
        const double cell = (320 - 3 * CoreGrid::kSpacing) / 4;
        const QRect label(8, 8, int(cell) - 16, 11);
        const test::InkContrast read = test::inkContrast(image, label);
        EXPECT_GE(read.ratio, 4.5) << (dark ? "dark " : "light ") << read.ink.name().toStdString()
                                   << " on " << read.ground.name().toStdString();
    }
}
