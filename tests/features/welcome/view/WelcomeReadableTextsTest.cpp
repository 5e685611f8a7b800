// The welcome's words read on what they lie on, light and dark, measured from their pixels: the
// plain buttons' grey words and the Continue button's white word on the page, and the hero's
// captions and figures on its disc.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>

#include "app/AppHarness.h"
#include "app/ScreenServices.h"
#include "features/welcome/view/HeroComposition.h"
#include "features/welcome/view/WelcomeControls.h"
#include "features/welcome/view/WelcomeView.h"
#include "support/InkContrast.h"
#include "support/Screenshot.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

constexpr double kFixedT = 818'000'000.0;

// The area of `button`, in the picture of `root`, less `inset` on every side.
QRect inside(const QWidget& button, const QWidget& root, int inset) {
    return QRect(button.mapTo(&root, QPoint()), button.size())
        .adjusted(inset, inset, -inset, -inset);
}

}  // namespace

TEST(WelcomeReadableTexts, ButtonWordsReadOnThePage) {
    test::AppHarness harness;
    for (const bool dark : {false, true}) {
        WelcomeView view(welcomeServicesOf(harness.services()));
        view.freezeAt(kFixedT);
        view.advance();  // the second page: Skip, Back and Continue
        view.finishTransitions();
        const QImage image = test::renderWidget(view, QSize(1100, 800), dark);
        const struct {
            const char* name;
            const QWidget* button;
        } words[] = {
            {"Skip", view.skipButton()},
            {"Back", view.backButton()},
        };
        for (const auto& w : words) {
            ASSERT_TRUE(w.button->isVisibleTo(&view)) << w.name;
            const test::InkContrast read = test::inkContrast(image, inside(*w.button, view, 0));
            EXPECT_GE(read.ratio, 4.5)
                << w.name << (dark ? " dark " : " light ") << read.ink.name().toStdString()
                << " on " << read.ground.name().toStdString();
        }
        // The white word on the gradient: its fill along the rows just above and below the
        // word, wherever it is lightest, against white; the word itself is white.
        const QRect button = inside(*view.continueButton(), view, 0);
        double least = 21;
        QColor lightest;
        for (const int y : {button.top() + 5, button.bottom() - 5})
            for (int x = button.left() + 16; x < button.right() - 16; ++x) {
                const double ratio = theme::contrastRatio(
                    theme::rgbaComponents(image.pixelColor(x, y)), theme::kWhite);
                if (ratio < least) {
                    least = ratio;
                    lightest = image.pixelColor(x, y);
                }
            }
        EXPECT_GE(least, 4.5) << "Continue" << (dark ? " dark " : " light ") << "#ffffff on "
                              << lightest.name().toStdString();
        bool white = false;
        for (int x = button.left() + 16; x < button.right() - 16 && !white; ++x)
            for (int y = button.center().y() - 6; y <= button.center().y() + 6 && !white; ++y)
                white = image.pixelColor(x, y) == QColor(Qt::white);
        EXPECT_TRUE(white) << (dark ? "dark" : "light");
    }
}

// "CPU LOAD" over its figure, and "USED" over its figure: each caption reads at 4.5:1 on the
// disc, each figure (large) at 3:1.
TEST(WelcomeReadableTexts, HeroCaptionsAndFiguresReadOnTheDisc) {
    test::AppHarness harness;
    QFont caption = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    caption.setPixelSize(8);
    caption.setWeight(QFont::DemiBold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    const QFontMetricsF captionMetrics(caption);
    const double centre = HeroComposition::kSide / 2;
    for (const HeroKind kind : {HeroKind::hardware, HeroKind::storage}) {
        for (const bool dark : {false, true}) {
            QWidget backdrop;
            backdrop.setAutoFillBackground(true);
            QPalette palette;
            palette.setColor(QPalette::Window, dark ? QColor(0x16, 0x15, 0x18) : Qt::white);
            backdrop.setPalette(palette);
            auto* hero = new HeroComposition(kind, HeroStyle::welcome(dark),
                                             harness.services().scheduler, &backdrop);
            hero->setGeometry(0, 0, int(HeroComposition::kSide), int(HeroComposition::kSide));
            hero->setTime(kFixedT);
            hero->finishAnimations();
            const QImage image = test::renderWidget(backdrop, hero->size(), dark);
            // The caption and the figure under it, centred on the disc as the hero lays them.
            const bool hardware = kind == HeroKind::hardware;
            const QString word = hardware ? QStringLiteral("CPU LOAD") : QStringLiteral("USED");
            const FigureRoll& figure = hardware ? hero->loadFigure() : hero->usedFigure();
            const double captionH = captionMetrics.height();
            const double gap = hardware ? 6 : 2;
            const double total = captionH + gap + figure.lineHeight() + (hardware ? 6 + 28 : 0);
            const double top = centre - total / 2;
            const double captionW = captionMetrics.horizontalAdvance(word);
            const QRect captionArea =
                QRectF(centre - captionW / 2, top, captionW, captionH).toAlignedRect();
            const double figureW = QFontMetricsF(figure.font()).horizontalAdvance(figure.text());
            const QRect figureArea =
                QRectF(centre - figureW / 2, top + captionH + gap, figureW, figure.lineHeight())
                    .toAlignedRect();
            for (const auto& [what, area, least] :
                 {std::tuple{"caption", captionArea, 4.5}, std::tuple{"figure", figureArea, 3.0}}) {
                const test::InkContrast read = test::inkContrast(image, area);
                EXPECT_GE(read.ratio, least)
                    << word.toStdString() << " " << what << (dark ? " dark " : " light ")
                    << read.ink.name().toStdString() << " on " << read.ground.name().toStdString();
            }
        }
    }
}
