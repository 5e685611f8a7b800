// The Neural Engine page: both faces, the facts arriving, the TOPS figure in the user's locale,
// and its screenshots ("screenshots/gallery-neural-engine-*.png").

#include <gtest/gtest.h>

#include "HardwareScreenSupport.h"
#include "support/Screenshot.h"
#include "theme/components/AppStyle.h"

using namespace velnor;
using ui::NeuralEngineDetailView;

namespace {

const QStringList kWorkloads = {"On-Device AI", "Biometric Auth & Vision", "Voice & Audio",
                                "Camera Pipelines", "Third-Party ML"};

TEST(NeuralEngineView, LinuxFactsShowTheNoticeFace) {
    test::HardwareRig rig;
    auto view = rig.neuralEngineView();
    test::showAt(*view, 800, 700);
    EXPECT_FALSE(view->showsNeuralEngine());
    rig.gather();  // this machine's facts never claim a neural engine
    EXPECT_FALSE(view->showsNeuralEngine());
    EXPECT_TRUE(view->factValues().isEmpty());
    EXPECT_EQ(view->workloadTitles(), kWorkloads);
}

TEST(NeuralEngineView, FactsWithANeuralEngineShowTheFiguresInTheUsersLocale) {
    test::HardwareRig rig;
    auto view = rig.neuralEngineView();
    view->setLocale(QLocale(QLocale::German, QLocale::Germany));
    engine::DeviceInfo facts = test::HardwareRig::macFacts();
    facts.neuralEngineTOPS = 15.8;
    view->setFacts(facts);
    test::showAt(*view, 800, 700);
    EXPECT_TRUE(view->showsNeuralEngine());
    EXPECT_EQ(view->headlineText(), QStringLiteral("15,8"));
    EXPECT_EQ(view->factValues(), (QStringList{"16", "15,8", "Apple M4 Pro", "Low"}));
    EXPECT_EQ(view->workloadTitles(), kWorkloads);

    // Unknown TOPS: the headline is the core count.
    facts.neuralEngineTOPS = 0;
    view->setFacts(facts);
    EXPECT_EQ(view->headlineText(), QStringLiteral("16"));
    EXPECT_EQ(view->factValues()[1], QStringLiteral("—"));
}

TEST(NeuralEngineView, Screenshots) {
    ui::applyAppStyle(*qApp);
    for (const bool with : {false, true}) {
        for (const bool dark : {false, true}) {
            for (const int width : {400, 1000}) {
                test::HardwareRig rig;
                auto view = rig.neuralEngineView();
                view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
                if (with)
                    view->setFacts(test::HardwareRig::macFacts());
                const int height = with && width < 600 ? 1150 : 820;
                const QImage image = test::renderWidget(*view, QSize(width, height), dark);
                const QString file =
                    QStringLiteral("gallery-neural-engine-%1-%2-%3")
                        .arg(with ? QStringLiteral("present") : QStringLiteral("absent"),
                             dark ? QStringLiteral("dark") : QStringLiteral("light"))
                        .arg(width);
                EXPECT_FALSE(test::saveScreenshot(image, file).isEmpty()) << file.toStdString();
                EXPECT_EQ(image.pixelColor(width - 3, height - 3),
                          dark ? QColor(0x16, 0x15, 0x18) : QColor(Qt::white))
                    << file.toStdString();
            }
        }
    }
}

}  // namespace
