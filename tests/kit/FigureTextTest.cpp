#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <functional>
#include <optional>

#include "kit/CapsuleText.h"
#include "kit/FigureText.h"
#include "kit/HardwareWidgets.h"
#include "support/FigureInk.h"
#include "support/Fonts.h"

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
    // A narrow digit sits in the middle of its cell: its own advance centred in the cell, its ink
    // where the font puts it within that advance (a "1" with a flag is not symmetric).
    const double cell = metrics.digitAdvance();
    for (const char* digit : {"1", "8"}) {
        const QString text = QString::fromLatin1(digit);
        const double centred =
            inkCentre(draw(plain, text)) + (cell - fm.horizontalAdvance(text)) / 2;
        EXPECT_NEAR(inkCentre(draw(figures, text)), centred, 1.0) << digit;
    }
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

TEST(FigureTextTest, ElidedFiguresFitTheirRoomAsFiguresAreMeasured) {
    // Qt cuts a text by its own advances; set as figures, narrow digits take more room, so a
    // text cut by Qt alone can run past the room it was cut for.
    QFont base;
    base.setPixelSize(15);
    const QFont figures = figureFont(proportionalDigitFont().value_or(base));
    const QString text = QStringLiteral("1111 of 11111 files, 1.1 GB");
    const double whole = figureTextWidth(text, figures);
    EXPECT_EQ(elideFigureText(text, figures, whole), text) << "what fits is left whole";
    for (const double room : {whole - 1, whole * 0.75, whole * 0.5, 30.0, 8.0}) {
        SCOPED_TRACE(room);
        const QString shown = elideFigureText(text, figures, room);
        EXPECT_LE(figureTextWidth(shown, figures), room);
        EXPECT_NE(shown, text);
        if (!shown.isEmpty()) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
    }
    // A room too small for even the ellipsis shows nothing rather than running over.
    EXPECT_TRUE(elideFigureText(text, figures, 1).isEmpty());
}

TEST(FigureTextTest, TheKitsOneLineTextsSetFiguresAtOneAdvance) {
    // A text of "1"s and the same text of "8"s start and end in the same columns in each of the
    // kit's one-line painters, a line shrunk to fit its room and a selectable value included.
    velnor::test::ProportionalDigitsScope fonts;
    if (!fonts.active())
        GTEST_SKIP() << "no installed font with digits of different widths";
    const auto font = [] {
        QFont f;
        f.setPixelSize(16);
        return figureFont(f);
    };
    struct Place {
        const char* name;
        std::function<QImage(const QString&)> paint;
    };
    const auto widget = [](QWidget& w, QSize size) {
        w.resize(size);
        return velnor::test::paintedClear(w);
    };
    const Place places[] = {
        {"a line",
         [&](const QString& text) {
             hw::TextLine line(text, font(), hw::Tint::primary(), nullptr);
             return widget(line, QSize(200, 24));
         }},
        {"a line shrunk to its room",
         [&](const QString& text) {
             hw::TextLine line(text, font(), hw::Tint::primary(), nullptr);
             line.setMinimumScale(0.6);
             const double natural = figureTextWidth(text, font());
             return widget(line, QSize(int(natural * 0.8), 24));
         }},
        {"a selectable value",
         [&](const QString& text) {
             hw::SelectableText value(text, font());
             value.setAlignment(Qt::AlignCenter);
             return widget(value, QSize(200, 24));
         }},
        {"a capsule",
         [&](const QString& text) {
             QImage image(QSize(200, 24), QImage::Format_ARGB32_Premultiplied);
             image.fill(Qt::transparent);
             QPainter p(&image);
             paintCapsuleText(p, QRectF(0, 0, 200, 24), Qt::transparent, Qt::black, font(), text);
             return image;
         }},
    };
    const QString ones = velnor::test::markedDigits(u'1', 6);
    const QString eights = velnor::test::markedDigits(u'8', 6);
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        const QImage a = place.paint(ones);
        const QImage b = place.paint(eights);
        const auto inkA = velnor::test::inkColumns(a, a.rect());
        ASSERT_GE(inkA.left, 0) << "no ink";
        EXPECT_EQ(inkA, velnor::test::inkColumns(b, b.rect()));
    }
}
