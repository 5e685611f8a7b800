// The resource screens opened before the hub's first pass: every text on them says that nothing
// has been read yet, none states the machine's condition, and once the pass has run none still
// says "Sampling…".

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <functional>
#include <memory>

#include "features/detail/view/BatteryDetailView.h"
#include "features/detail/view/CPUDetailView.h"
#include "features/detail/view/DetailScreenRig.h"
#include "features/detail/view/EnergyDetailView.h"
#include "features/detail/view/GPUDetailView.h"
#include "features/detail/view/MemoryDetailView.h"
#include "features/detail/view/NetworkDetailView.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/WrappingText.h"

using namespace velnor;
using namespace velnor::ui;
using namespace velnor::ui::detail;

namespace {

// The state words on the screen's badges.
QStringList badgeWords(const QWidget& screen) {
    QStringList words;
    for (const CapsuleBadge* b : screen.findChildren<CapsuleBadge*>())
        if (b->isVisibleTo(&screen))
            words << b->text();
    return words;
}

// Every text shown on the screen: labels, badges and sentences.
QStringList shownTexts(const QWidget& screen) {
    QStringList texts = badgeWords(screen);
    for (const TileText* t : screen.findChildren<TileText*>())
        if (t->isVisibleTo(&screen))
            texts << t->text();
    for (const WrappingText* w : screen.findChildren<WrappingText*>())
        if (w->isVisibleTo(&screen))
            texts << w->text();
    return texts;
}

// Words and figures that state the machine's condition.
bool statesACondition(const QString& text) {
    static const QStringList words{"Offline",
                                   "Connected",
                                   "Normal",
                                   "Critical",
                                   "Excellent",
                                   "Discharging",
                                   "Charging",
                                   "Wifi",
                                   "Ethernet",
                                   "Utilization unavailable",
                                   "Plenty of memory available",
                                   "Estimated system draw",
                                   "CPU-based estimate \u2014 no battery",
                                   "Connect to power soon \u2014 battery below 20%"};
    static const QRegularExpression figure(
        QStringLiteral("^~?[0-9][0-9.,]*\\s?(%|W|B|kB|KB|MB|GB|B/s|kB/s|KB/s|MB/s| cores)?$"));
    return words.contains(text) || figure.match(text).hasMatch() ||
           text.startsWith(QStringLiteral("Zero "));
}

template <typename Screen>
std::function<std::unique_ptr<QWidget>(test::DetailRig&)> make() {
    return [](test::DetailRig& rig) -> std::unique_ptr<QWidget> {
        if constexpr (std::is_same_v<Screen, EnergyDetailView>)
            return std::make_unique<Screen>(rig.services(), rig.defaults);
        else
            return std::make_unique<Screen>(rig.services());
    };
}

TEST(NotReadScreens, BeforeTheFirstPassNothingStatesTheMachinesCondition) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>(test::DetailRig&)> make;
    } screens[] = {
        {"cpu", make<CPUDetailView>()},         {"memory", make<MemoryDetailView>()},
        {"network", make<NetworkDetailView>()}, {"gpu", make<GPUDetailView>()},
        {"battery", make<BatteryDetailView>()}, {"energy", make<EnergyDetailView>()},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        test::DetailRig rig;
        rig.samplers.processes = test::DetailRig::someProcesses(4);
        auto view = s.make(rig);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        // Tall enough for every card to be on screen: cards off screen wait to refresh.
        view->resize(900, 3200);
        view->show();
        QApplication::processEvents();

        const QStringList before = shownTexts(*view);
        EXPECT_TRUE(before.contains(QStringLiteral("Sampling…")))
            << before.join(" | ").toStdString();
        for (const QString& text : before)
            EXPECT_FALSE(statesACondition(text)) << text.toStdString();
        // Every badge on these screens is a state's.
        for (const QString& word : badgeWords(*view))
            EXPECT_EQ(word, QStringLiteral("Sampling…"));

        rig.start();
        const QStringList after = shownTexts(*view);
        EXPECT_FALSE(after.contains(QStringLiteral("Sampling…")))
            << after.join(" | ").toStdString();
    }
}

}  // namespace
