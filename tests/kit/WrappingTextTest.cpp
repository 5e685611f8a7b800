/*
 * Checks text wrapping on two levels: first the wrapLines function, whose lines are measured again
 * with the same font, then the WrappingText widget, whose heights, width hints and painted pixels
 * are compared with what that font should give. Expected sizes are computed from QFontMetricsF
 * instead of being written as pixel counts, so the tests hold for whatever font the machine
 * supplies. The widget tests change one widget step by step, so each expectation depends on the
 * settings made above it.
 */
#include "kit/WrappingText.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <cmath>

#include "support/Screenshot.h"

using namespace velnor;
using ui::LineBreaking;
using ui::wrapLines;
using ui::WrappingText;

namespace {

// Every measurement and every widget here must use this one font, because expected widths and
// heights are computed from it. A size in pixels, unlike one in points, does not vary with the
// screen's resolution.
QFont textFont() {
    QFont f;
    f.setPixelSize(13);
    return f;
}

// Words are separated by single spaces, so wrapped lines joined with one space give back exactly
// this text.
const QString kSentence =
    QStringLiteral("Memory pressure stays low while the machine keeps most files cached");

TEST(WrapLines, BreaksAtWordsAndHonoursTheLineLimit) {
    const QFontMetricsF fm(textFont());
    // Room for the first three words plus a little slack, so rounding cannot push the third word
    // to the next line.
    const double width = fm.horizontalAdvance(QStringLiteral("Memory pressure stays")) + 2;
    struct Case {
        const char* name;
        QString text;
        double width;
        LineBreaking breaking;
        qsizetype lines;  // -1: more than one, count not fixed
    };
    const Case cases[] = {
        {"empty text", {}, width, {}, 0},
        {"no room", kSentence, 0.5, {}, 0},
        {"fits on one line", QStringLiteral("Memory"), width, {}, 1},
        {"wraps freely", kSentence, width, {}, -1},
        {"held to two lines", kSentence, width, {2, false}, 2},
        {"limit above the need", QStringLiteral("Memory pressure"), width, {3, false}, 1},
    };
    for (const Case& c : cases) {
        const QStringList lines = wrapLines(c.text, textFont(), c.width, c.breaking);
        // A negative count asks only for more than two lines, since the exact number depends on
        // the font's metrics.
        if (c.lines >= 0)
            EXPECT_EQ(lines.size(), c.lines) << c.name;
        else
            EXPECT_GT(lines.size(), 2) << c.name;
        for (const QString& line : lines) {
            // Half a pixel is allowed for rounding between the layout and this second measurement.
            EXPECT_LE(fm.horizontalAdvance(line), c.width + 0.5)
                << c.name << ": " << line.toStdString();
            // The space at a break belongs to neither line.
            EXPECT_EQ(line, line.trimmed()) << c.name;
        }
        // Nothing is lost without a limit; with one, the cut shows.
        if (c.breaking.maxLines == 0 && !lines.isEmpty()) {
            // Empty results are left out because the case without room returns no lines for a text
            // that is not empty, and the join would not match it.
            EXPECT_EQ(lines.join(QLatin1Char(' ')), c.text.simplified()) << c.name;
        }
    }
    const QStringList held = wrapLines(kSentence, textFont(), width, {2, false});
    // U+2026 is the ellipsis that marks the cut on the last line kept. The limit must not move the
    // earlier breaks, so the first line is compared with that of the unlimited wrap.
    EXPECT_TRUE(held.last().endsWith(QChar(0x2026))) << held.last().toStdString();
    EXPECT_EQ(held.first(), wrapLines(kSentence, textFont(), width, {}).first());
}

TEST(WrapLines, LongWordsOverflowOrBreakAsAsked) {
    const QString word = QStringLiteral("Supercalifragilisticexpialidocious");
    const QFontMetricsF fm(textFont());
    // At a third of its own width the word cannot fit, and breaking it takes at least three lines.
    const double width = fm.horizontalAdvance(word) / 3;
    // By default a word is never split: it stays whole on one line that is wider than asked.
    const QStringList kept = wrapLines(word, textFont(), width, {});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first(), word);
    const QStringList broken = wrapLines(word, textFont(), width, {0, true});
    EXPECT_GE(broken.size(), 3);
    // Joined with nothing between, so a hyphen added or a character dropped at a break would show.
    EXPECT_EQ(broken.join(QString()), word);
    for (const QString& line : broken)
        EXPECT_LE(fm.horizontalAdvance(line), width + 0.5);
}

TEST(WrappingText, HeightFollowsTheTextTheLimitAndTheReservedLines) {
    WrappingText text(kSentence, textFont(), theme::ColorPair(0x000000, 0xFFFFFF));
    const double spacing = QFontMetricsF(textFont()).lineSpacing();
    const int narrow = int(QFontMetricsF(textFont()).horizontalAdvance(kSentence) / 3);
    const int wrapped = text.heightForWidth(narrow);
    // The height is rounded up once for the whole block, not per line: with a spacing of 15.5,
    // three lines give 47, not 48.
    EXPECT_EQ(wrapped, int(std::ceil(text.linesFor(narrow).size() * spacing)));
    EXPECT_GE(text.linesFor(narrow).size(), 3);

    // A new text, limit or reservation is measured anew, not read from the heights kept.
    text.setText(QStringLiteral("Low"));
    EXPECT_EQ(text.heightForWidth(narrow), int(std::ceil(spacing)));
    // The reservation is a lower bound: the text needs one line but gets the height of two.
    text.setReservedLines(2);
    EXPECT_EQ(text.heightForWidth(narrow), int(std::ceil(2 * spacing)));
    EXPECT_EQ(text.minimumSizeHint().height(), int(std::ceil(2 * spacing)));
    text.setText(kSentence);
    text.setMaxLines(2);
    EXPECT_EQ(text.heightForWidth(narrow), int(std::ceil(2 * spacing)));
    // Zero switches off both the reservation and the limit, so the height returns to the first
    // measurement.
    text.setReservedLines(0);
    text.setMaxLines(0);
    EXPECT_EQ(text.heightForWidth(narrow), wrapped);

    // An empty text still keeps one line's height, so rows do not jump when it fills.
    text.setText({});
    EXPECT_EQ(text.heightForWidth(narrow), int(std::ceil(spacing)));
}

TEST(WrappingText, DrawsInTheColourAskedForAtPaintTime) {
    // Black in both halves of the pair, so red or blue pixels can only come from the colour
    // source.
    WrappingText text(QStringLiteral("MMMM"), textFont(), theme::ColorPair(0x000000, 0x000000));
    QColor ink = Qt::red;
    // The source reads the variable by reference, so assigning a new colour below is enough for
    // the next paint, with no further call on the widget.
    text.setColorSource([&] { return ink; });
    auto countOf = [](const QImage& image, auto test) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // The bounds are loose because smoothed glyph edges blend the ink with the page.
    auto reddish = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    auto bluish = [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
    const QSize size(80, 24);
    EXPECT_GT(countOf(test::renderWidget(text, size, false), reddish), 10);
    ink = Qt::blue;
    const QImage blue = test::renderWidget(text, size, false);
    EXPECT_GT(countOf(blue, bluish), 10);
    EXPECT_EQ(countOf(blue, reddish), 0);
    // A colour pair replaces the source; a status colour is drawn in its readable form, a green
    // dark enough for the light page.
    text.setColor(theme::ColorPair(0x00FF00, 0x00FF00));
    const QImage green = test::renderWidget(text, size, false);
    EXPECT_EQ(countOf(green, bluish), 0);
    EXPECT_GT(countOf(green,
                      [](const QColor& c) {
                          // Green has to stand out by more than 60 yet stay under 160, so the
                          // pair's own full green of 255 would not count.
                          return c.green() > c.red() + 60 && c.green() > c.blue() + 60 &&
                                 c.green() < 160;
                      }),
              10);
}

TEST(WrappingText, ClippedBlockKeepsItsWidthBoundsAndCutsAtTheLimit) {
    const QFontMetricsF fm(textFont());
    WrappingText text(kSentence, textFont(), theme::ColorPair(0x000000, 0xFFFFFF));
    text.setOverflow(WrappingText::Overflow::clip);
    text.setWidthCap(120);
    text.setMinimumTextWidth(40);
    // The sentence must be wider than the cap, or the width hint below would not show the cap at
    // work.
    ASSERT_GT(fm.horizontalAdvance(kSentence), 120);
    EXPECT_EQ(text.sizeHint().width(), 120);
    // When clipping, the minimum height is the font's height, whereas the limit further down
    // counts in line spacings.
    EXPECT_EQ(text.minimumSizeHint(), QSize(40, int(std::ceil(fm.height()))));
    // Unlimited, the block is as tall as the painter's own wrap; held to two lines, it is cut
    // at two line spacings (no ellipsis: the rest is clipped).
    const double block =
        fm.boundingRect(QRectF(0, 0, 120, 1e6), Qt::TextWordWrap | Qt::AlignLeft, kSentence)
            .height();
    // Without more than two lines of text, the limit set below would cut nothing.
    ASSERT_GT(block, 2 * fm.lineSpacing());
    EXPECT_EQ(text.heightForWidth(120), int(std::ceil(block)));
    text.setMaxLines(2);
    EXPECT_EQ(text.heightForWidth(120), int(std::ceil(2 * fm.lineSpacing())));
    // A short text asks for its own width, a pixel less than a text laid out line by line.
    text.setText(QStringLiteral("Low"));
    const int own = int(std::ceil(fm.horizontalAdvance(QStringLiteral("Low"))));
    EXPECT_EQ(text.sizeHint().width(), own);
    text.setOverflow(WrappingText::Overflow::elide);
    EXPECT_EQ(text.sizeHint().width(), own + 1);
}

}  // namespace
