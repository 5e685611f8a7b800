#include <gtest/gtest.h>

#include <QPainter>
#include <numbers>

#include "app/AppHarness.h"
#include "app/ScreenServices.h"
#include "features/welcome/view/HeroComposition.h"
#include "features/welcome/view/WelcomeControls.h"
#include "features/welcome/view/WelcomeView.h"
#include "platform/gui/Symbols.h"
#include "support/Screenshot.h"
#include "update/UpdateService.h"
#include "update/VendorServer.h"

using namespace velnor;
using namespace velnor::ui;

namespace {

// A fixed moment: 2 December 2026, a whole ripple cycle.
constexpr double kFixedT = 818'000'000.0;

QString kindName(HeroKind kind) {
    static const char* names[] = {"brand",  "hardware", "intelligence",
                                  "remote", "storage",  "signin"};
    return QString::fromLatin1(names[int(kind)]);
}

// Every page at the smallest and a wide window, light and dark: the texts and buttons fit.
TEST(WelcomeScreenshots, EveryPageAtBothSizes) {
    test::AppHarness harness;
    for (bool dark : {false, true}) {
        for (QSize size : {WelcomeView::kMinimumSize, QSize(1100, 800)}) {
            WelcomeView view(welcomeServicesOf(harness.services()));
            view.freezeAt(kFixedT);
            QRect counterAt;
            for (int page = 0; page < welcome::kPageCount; ++page) {
                if (page > 0)
                    view.advance();
                view.finishTransitions();
                const QImage image = test::renderWidget(view, size, dark);
                const QString name = QStringLiteral("welcome-page%1-%2x%3-%4")
                                         .arg(page)
                                         .arg(size.width())
                                         .arg(size.height())
                                         .arg(dark ? "dark" : "light");
                EXPECT_FALSE(test::saveScreenshot(image, name).isEmpty());

                // Nothing hangs off the bottom or overlaps the hero.
                QWidget* lowest = page == welcome::kLastPage
                                      ? static_cast<QWidget*>(view.withoutSignInButton())
                                      : static_cast<QWidget*>(view.continueButton());
                const QRect lowestRect(lowest->mapTo(&view, QPoint(0, 0)), lowest->size());
                EXPECT_LE(lowestRect.bottom(), size.height() - 20) << name.toStdString();
                // Every text has the height its lines need and ends above the buttons.
                for (QWidget* text : {static_cast<QWidget*>(view.titleLabel()),
                                      static_cast<QWidget*>(view.bodyLabel())})
                    EXPECT_GE(text->height(), text->heightForWidth(text->width()))
                        << name.toStdString();
                QWidget* firstBelow = page == welcome::kLastPage
                                          ? static_cast<QWidget*>(view.privacyLine())
                                          : static_cast<QWidget*>(view.continueButton());
                // Apart, not touching.
                EXPECT_LE(view.bodyLabel()->geometry().bottom() + 12,
                          firstBelow->mapTo(&view, QPoint(0, 0)).y())
                    << name.toStdString();
                if (page == welcome::kLastPage) {
                    EXPECT_GE(view.privacyLine()->height(),
                              view.privacyLine()->heightForWidth(view.privacyLine()->width()));
                }
                // The hero above the texts, or beside them in a short window, never smaller
                // than 120 points.
                const QRect heroRect = view.hero()->geometry();
                if (view.isHeroBesideTexts()) {
                    EXPECT_LE(heroRect.right(), view.eyebrowLabel()->geometry().left())
                        << name.toStdString();
                } else {
                    EXPECT_LE(heroRect.bottom(), view.eyebrowLabel()->geometry().top())
                        << name.toStdString();
                }
                EXPECT_GE(heroRect.width(), 120) << name.toStdString();
                EXPECT_GE(heroRect.top(), view.counterLabel()->geometry().bottom())
                    << name.toStdString();
                // The counter keeps its place on every page.
                if (page == 0)
                    counterAt = view.counterLabel()->geometry();
                EXPECT_EQ(view.counterLabel()->geometry(), counterAt) << name.toStdString();

                // The disc under the picture, below its middle (where no ripple passes).
                if (view.hero()->kind() == HeroKind::remote)
                    continue;
                const QPoint disc = heroRect.center() + QPoint(0, int(heroRect.height() * 0.31));
                EXPECT_TRUE(test::colorsClose(
                    image.pixelColor(disc), dark ? QColor(0x26, 0x24, 0x2A) : QColor(Qt::white), 3))
                    << name.toStdString() << " " << image.pixelColor(disc).name().toStdString();
            }
        }
    }
}

// The last page where diagnostics can be sent (the gallery above has no server: its check box
// says so and cannot be ticked), unticked and ticked.
TEST(WelcomeScreenshots, LastPageWithADiagnosticsServer) {
    for (bool ticked : {false, true}) {
        test::AppHarness harness([&](platform::MemoryUserDefaults& d) {
            d.setValue(update::UpdateService::kAutoCheckKey, false);
            d.setValue(update::VendorServer::kURLKey, QStringLiteral("http://127.0.0.1:9"));
            d.setValue(update::VendorServer::kTokenKey, QStringLiteral("event-token"));
            d.setValue(WelcomeView::kShareDiagnosticsKey, ticked);
        });
        for (bool dark : {false, true}) {
            WelcomeView view(welcomeServicesOf(harness.services()));
            view.freezeAt(kFixedT);
            for (int page = 0; page < welcome::kLastPage; ++page)
                view.advance();
            view.finishTransitions();
            EXPECT_TRUE(view.diagnosticsCheckBox()->isEnabled());
            EXPECT_EQ(view.diagnosticsCheckBox()->isChecked(), ticked);
            const QImage image = test::renderWidget(view, WelcomeView::kMinimumSize, dark);
            const QString name = QStringLiteral("welcome-diagnostics-%1-%2")
                                     .arg(ticked ? "ticked" : "unticked", dark ? "dark" : "light");
            EXPECT_FALSE(test::saveScreenshot(image, name).isEmpty());
        }
    }
}

// The pictures alone at chosen moments: the figure's trough and peak and a roll of it under way,
// a ripple restart, the storage ring before and after its fill.
TEST(WelcomeScreenshots, EachHeroAtChosenMoments) {
    test::AppHarness harness;
    const double trough = 1'000'000 * 2 * std::numbers::pi / 0.8 - std::numbers::pi / 2 / 0.8;
    const double peak = trough + std::numbers::pi / 0.8;
    struct Shot {
        HeroKind kind;
        const char* moment;
        double t;
        bool filled;
        // Shown and moved on from this long before `t`: a figure that changed meanwhile rolls.
        double rolledFor = 0;
    } shots[] = {
        {HeroKind::brand, "still", kFixedT, false},
        {HeroKind::hardware, "trough", trough, false},
        {HeroKind::hardware, "peak", peak, false},
        // Rising through 48%: a new value every 57 ms, caught 60 ms into its roll.
        {HeroKind::hardware, "rolling", trough + std::numbers::pi / 2 / 0.8 + 0.03, false, 0.06},
        {HeroKind::intelligence, "t0", kFixedT, false},
        {HeroKind::remote, "restart", 2.6 * 314'000'000, false},
        {HeroKind::remote, "midcycle", 2.6 * 314'000'000 + 1.3, false},
        {HeroKind::storage, "before", kFixedT, false},
        {HeroKind::storage, "after", kFixedT, true},
        {HeroKind::signin, "still", kFixedT, false},
    };
    for (bool dark : {false, true}) {
        for (const Shot& shot : shots) {
            QWidget backdrop;
            backdrop.setAutoFillBackground(true);
            QPalette palette;
            palette.setColor(QPalette::Window, dark ? QColor(0x16, 0x15, 0x18) : Qt::white);
            backdrop.setPalette(palette);
            auto* hero = new HeroComposition(shot.kind, HeroStyle::welcome(dark),
                                             harness.services().scheduler, &backdrop);
            hero->setGeometry(0, 0, 230, 230);
            if (shot.rolledFor > 0) {
                backdrop.setAttribute(Qt::WA_DontShowOnScreen);
                backdrop.show();
                hero->setTime(shot.t - shot.rolledFor);
            }
            hero->setTime(shot.t);
            EXPECT_EQ(hero->loadFigure().isRolling(), shot.rolledFor > 0);
            hero->setRippleTime(shot.t);
            if (shot.filled)
                hero->finishAnimations();
            const QImage image = test::renderWidget(backdrop, QSize(230, 230), dark);
            EXPECT_EQ(hero->storageProgress(), shot.filled ? 0.68 : 0.0);
            const QString name =
                QStringLiteral("welcome-hero-%1-%2-%3")
                    .arg(kindName(shot.kind), QLatin1String(shot.moment), dark ? "dark" : "light");
            EXPECT_FALSE(test::saveScreenshot(image, name).isEmpty());
        }
    }
}

// Every symbol the welcome draws is a real glyph of the bundled font, not the fallback.
TEST(WelcomeScreenshots, SymbolsAreInTheFont) {
    const QFontMetrics metrics(platform::Symbols::font(20));
    for (const char* name :
         {"arrow.right", "lock.shield.fill", "arrow.triangle.2.circlepath.icloud.fill",
          "person.fill", "icloud", "sparkles", "dot.radiowaves.left.and.right"}) {
        EXPECT_TRUE(platform::Symbols::isKnown(QLatin1String(name))) << name;
        EXPECT_TRUE(metrics.inFont(platform::Symbols::glyph(QLatin1String(name)))) << name;
    }
}

}  // namespace
