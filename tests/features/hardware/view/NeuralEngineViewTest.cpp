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

// A neural processor the kernel lists: the page shows what its driver publishes, "—" for the
// rest, and the sidebar's section comes with it.
TEST(NeuralEngineView, NeuralProcessorsOfEachDriver) {
    struct Case {
        const char* tree;
        QString headline;
        QStringList values;
    } cases[] = {
        {"npu-intel",
         "1950",
         {"—", "—", "Intel Core Ultra 7 155H", "Low", "1950 MHz", "1m", "201.3 MB", "intel_vpu"}},
        {"npu-amd", "—", {"—", "—", "Intel Core Ultra 7 155H", "Low", "—", "—", "—", "amdxdna"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        test::HardwareRig rig(test::fixture(c.tree));
        auto view = rig.neuralEngineView();
        test::showAt(*view, 1000, 900);
        EXPECT_FALSE(view->showsNeuralEngine());
        rig.gather();
        ASSERT_TRUE(view->showsNeuralEngine());
        engine::DeviceInfo facts = rig.device->info();
        facts.cpuBrand = QStringLiteral("Intel Core Ultra 7 155H");
        view->setFacts(facts);
        EXPECT_EQ(view->headlineText(), c.headline);
        EXPECT_EQ(view->factValues(), c.values);
    }
}

TEST(NeuralEngineView, Screenshots) {
    ui::applyAppStyle(*qApp);
    // No neural engine, Apple's, and the neural processors of an Intel and an AMD laptop.
    const char* const faces[] = {"absent", "present", "intel-npu", "amd-npu"};
    for (const char* face : faces) {
        const std::string_view name = face;
        for (const bool dark : {false, true}) {
            for (const int width : {400, 1000}) {
                test::HardwareRig rig(name == "intel-npu" ? test::fixture("npu-intel")
                                      : name == "amd-npu" ? test::fixture("npu-amd")
                                                          : test::fixture("laptop"));
                auto view = rig.neuralEngineView();
                view->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
                if (name == "present")
                    view->setFacts(test::HardwareRig::macFacts());
                if (name == "intel-npu" || name == "amd-npu") {
                    rig.gather();
                    engine::DeviceInfo facts = rig.device->info();
                    facts.cpuBrand = name == "intel-npu"
                                         ? QStringLiteral("Intel(R) Core(TM) Ultra 7 155H")
                                         : QStringLiteral("AMD Ryzen 7 7840U w/ Radeon 780M");
                    view->setFacts(facts);
                }
                const bool tall = name != "absent";
                const int height =
                    tall ? (width < 600 ? (name == "present" ? 1150 : 1450) : 1000) : 820;
                const QImage image = test::renderWidget(*view, QSize(width, height), dark);
                const QString file =
                    QStringLiteral("gallery-neural-engine-%1-%2-%3")
                        .arg(QString::fromUtf8(face),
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
