#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <optional>

#include "support/Fonts.h"
#include "theme/components/FigureText.h"

using namespace velnor::ui;
using velnor::test::proportionalDigitFont;

namespace {

QImage draw(const QFont& font, const QString& text, QSize size = QSize(120, 30)) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    drawFigureText(p, QRectF(0, 0, size.width(), size.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text);
    return img;
}

// The horizontal middle of the ink in `img`.
double inkCentre(const QImage& img) {
    int left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? -1 : (left + right) / 2.0;
}

}  // namespace

TEST(FigureTextTest, AFontAsksForFiguresByNotKerning) {
    QFont f;
    EXPECT_FALSE(hasFigureDigits(f));
    EXPECT_TRUE(hasFigureDigits(figureFont(f)));
    // Everything else about the font is kept.
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    const QFont figures = figureFont(f);
    EXPECT_EQ(figures.pixelSize(), 17);
    EXPECT_EQ(figures.weight(), QFont::DemiBold);
}

TEST(FigureTextTest, EveryDigitTakesTheWidestDigitsAdvance) {
    const std::optional<QFont> found = proportionalDigitFont();
    if (!found)
        GTEST_SKIP() << "no installed font with digits of different widths";
    const QFont plain = *found;
    const QFont figures = figureFont(plain);
    const QFontMetricsF fm(plain);
    double widest = 0;
    for (char d = '0'; d <= '9'; ++d)
        widest = std::max(widest, fm.horizontalAdvance(QChar(d)));
    const FigureMetrics metrics(figures);
    EXPECT_FALSE(metrics.digitsAlreadyEqual());
    EXPECT_DOUBLE_EQ(metrics.digitAdvance(), widest);
    // "1111" and "8888" need the same room as figures, not as plain text.
    EXPECT_DOUBLE_EQ(figureTextWidth(QStringLiteral("1111"), figures),
                     figureTextWidth(QStringLiteral("8888"), figures));
    EXPECT_NE(figureTextWidth(QStringLiteral("1111"), plain),
              figureTextWidth(QStringLiteral("8888"), plain));
    // Other characters keep their own advance.
    EXPECT_NEAR(figureTextWidth(QStringLiteral("1 %"), figures),
                widest + fm.horizontalAdvance(QStringLiteral(" %")), 1e-6);
    // A narrow digit sits in the middle of its cell.
    const double cell = metrics.digitAdvance();
    EXPECT_NEAR(inkCentre(draw(figures, QStringLiteral("1"))), cell / 2, 1.5);
    EXPECT_NEAR(inkCentre(draw(figures, QStringLiteral("8"))), cell / 2, 1.5);
    // The digit after a narrow one starts where it would after a wide one.
    const QImage after1 = draw(figures, QStringLiteral("14"));
    const QImage after8 = draw(figures, QStringLiteral("84"));
    EXPECT_EQ(after1.copy(int(std::ceil(cell)), 0, 40, 30),
              after8.copy(int(std::ceil(cell)), 0, 40, 30));
}

TEST(FigureTextTest, FontsWithEqualDigitsDrawAsQtDoes) {
    QFont f;
    f.setPixelSize(15);
    const QFont figures = figureFont(f);
    if (!FigureMetrics(figures).digitsAlreadyEqual())
        GTEST_SKIP() << "the default font's digits differ in width";
    QImage plain(QSize(120, 30), QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::white);
    {
        QPainter p(&plain);
        p.setFont(figures);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, 120, 30), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QStringLiteral("12.5 GB"));
    }
    EXPECT_EQ(draw(figures, QStringLiteral("12.5 GB")), plain);
}

TEST(FigureTextTest, MetricsKeptPerFontAnswerForTheFontAskedAbout) {
    // Measured once and kept: many sizes and weights asked in turn, more than are kept, each
    // still measures as a fresh measurement of its own font does.
    std::vector<QFont> fonts;
    for (int size : {9, 11, 13, 15, 17, 20, 24, 30})
        for (QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
            QFont f;
            f.setPixelSize(size);
            f.setWeight(weight);
            fonts.push_back(figureFont(f));
        }
    const QString text = QStringLiteral("1,024.5 GB/s");
    for (int round = 0; round < 3; ++round)
        for (const QFont& f : fonts) {
            const FigureMetrics fresh(f);
            EXPECT_DOUBLE_EQ(figureTextWidth(text, f), fresh.width(text))
                << f.pixelSize() << " " << f.weight();
            EXPECT_DOUBLE_EQ(figureMetrics(f).digitAdvance(), fresh.digitAdvance());
        }
}
