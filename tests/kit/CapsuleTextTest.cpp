/*
 * Paints one capsule with text into a transparent image, then reads the pixels back to check the
 * blue fill's round ends and where the red ink fell.
 */
#include "kit/CapsuleText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace velnor;

namespace {

TEST(CapsuleText, FillsARoundedCapsuleAndCentresTheTextInItsBox) {
    QImage image(120, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QFont font;
    font.setPixelSize(13);
    const QRectF capsule(0, 0, 120, 24);
    // Only the right half, so text centred on the whole capsule would leave ink left of x = 60 and
    // fail.
    const QRectF textBox(60, 0, 60, 24);
    {
        // The inner scope ends the painter before the image is read.
        QPainter p(&image);
        ui::paintCapsuleText(p, capsule, QColor(0, 0, 255), QColor(255, 0, 0), font,
                             QStringLiteral("WWW"), textBox);
    }
    // Ends fully rounded: the corners stay clear, the ends' middles are filled.
    for (QPoint corner : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 23), QPoint(119, 23)})
        EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(image.pixelColor(2, 12), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(117, 12), QColor(0, 0, 255));
    // The text is drawn in its ink inside its box only.
    int inside = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Blended edge pixels, such as half red and half blue at about (128, 0, 128), count on
            // neither side.
            if (c.red() > 200 && c.blue() < 60)
                (textBox.contains(QPointF(x + 0.5, y + 0.5)) ? inside : outside)++;
        }
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
}

}  // namespace
