#include "kit/AppIcon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "support/Screenshot.h"

using namespace velnor;

// The icon drawing parses and draws the waveform at every installed size, the smallest
// included; the 256 px picture is saved for review.
TEST(AppIcon, DrawsAtEveryInstalledSize) {
    QSvgRenderer renderer(ui::appIconSvg());
    ASSERT_TRUE(renderer.isValid());
    for (int side : ui::kAppIconSizes) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        renderer.render(&p);
        p.end();
        // The corners stay clear; the centre row crosses the violet-to-blue stroke.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << side;
        int stroke = 0;
        for (int x = 0; x < side; ++x) {
            const QColor c = image.pixelColor(x, side / 2);
            stroke += c.blue() > 150 && c.red() > 80 ? 1 : 0;
        }
        EXPECT_GT(stroke, 0) << side;
        if (side == 256)
            test::saveScreenshot(image, QStringLiteral("app-icon"));
    }
}
