// The Neural Engine page: both faces, the facts arriving, the TOPS figure in the user's locale,
// and its screenshots ("screenshots/gallery-neural-engine-*.png").

#include <gtest/gtest.h>

#include <QFile>

#include "HardwareScreenSupport.h"
#include "kit/AppStyle.h"
#include "support/FakeDeviceFacts.h"
#include "support/HeldWorker.h"
#include "support/Screenshot.h"
#include "support/TempRoot.h"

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

// An intel_vpu whose driver files change while the page shows: each sampling pass reads them
// again, and a figure whose file went away reads "—".
TEST(NeuralEngineView, LiveFiguresFollowEachPassAndAFigureThatGoesAwayReadsADash) {
    test::TempRoot root;
    const QString device = QStringLiteral("sys/class/accel/accel0/device/");
    root.write(device + "uevent", "DRIVER=intel_vpu\nPCI_ID=8086:7D1D\n");
    root.write(device + "npu_max_frequency_mhz", "1950\n");
    root.write(device + "npu_current_frequency_mhz", "0\n");
    root.write(device + "npu_busy_time_us", "83412907\n");
    root.write(device + "npu_memory_utilization", "201326592\n");
    test::HardwareRig rig(root.path());
    rig.gather();
    auto view = rig.neuralEngineView();
    test::showAt(*view, 1000, 900);
    ASSERT_TRUE(view->showsNeuralEngine());
    auto live = [&] { return view->factValues().mid(4, 3); };
    EXPECT_EQ(live(), (QStringList{"1950 MHz", "1m", "201.3 MB"}));

    // The driver moves on: the page follows at the next pass, not before.
    root.write(device + "npu_busy_time_us", "3725000000\n");
    root.write(device + "npu_current_frequency_mhz", "1400\n");
    root.write(device + "npu_memory_utilization", "402653184\n");
    EXPECT_EQ(live(), (QStringList{"1950 MHz", "1m", "201.3 MB"}));
    rig.pass();
    EXPECT_EQ(live(), (QStringList{"1950 MHz", "1h 2m", "402.7 MB"}));
    EXPECT_EQ(view->factCaptions()[4], QStringLiteral("Highest · 1400 MHz when read"));

    // A file gone mid-session, and one that holds no figure.
    ASSERT_TRUE(QFile::remove(root.path() + "/" + device + "npu_memory_utilization"));
    root.write(device + "npu_busy_time_us", "busy\n");
    rig.pass();
    EXPECT_EQ(live(), (QStringList{"1950 MHz", "—", "—"}));
    EXPECT_EQ(view->factCaptions().mid(5, 2),
              (QStringList{"Not published by the driver", "Not published by the driver"}));
    root.write(device + "npu_busy_time_us", "7200000000\n");
    rig.pass();
    EXPECT_EQ(view->factValues()[5], QStringLiteral("2h 0m"));
}

// The figures are read on the worker, never on the main thread: until a read returns the tiles
// read "—" (no figure of an earlier moment). Off screen nothing is read, and a page coming back
// waits for a new read.
TEST(NeuralEngineView, FiguresAreReadOffTheMainThreadAndOnlyWhileOnScreen) {
    test::HardwareRig rig;
    auto facts = std::make_shared<test::FakeDeviceFacts>();
    facts->facts.cpuBrand = QStringLiteral("Intel(R) Core(TM) Ultra 7 155H");
    facts->facts.neuralProcessors = {
        {"accel0", "Intel Meteor Lake NPU", "intel_vpu", 1'000'000, 0, 1950, 4096}};
    facts->loads = {{"accel0", 83'412'907, 0, 201'326'592}};
    test::HeldWorker worker;
    engine::DeviceInfoService device(facts, rig.time, worker);
    device.refresh();
    worker.releaseAll();
    ASSERT_TRUE(device.info().hasNeuralEngine);

    NeuralEngineDetailView view(device, *rig.theme, rig.hub.get());
    test::showAt(view, 1000, 900);
    auto live = [&] { return view.factValues().mid(5, 2); };
    ASSERT_EQ(worker.jobs.size(), 1u) << "coming on screen asks for a read";
    EXPECT_EQ(facts->loadReads, 0);
    EXPECT_EQ(live(), (QStringList{"—", "—"}));
    // A pass while the read is under way joins it.
    rig.pass();
    EXPECT_EQ(worker.jobs.size(), 1u);
    worker.releaseAll();
    EXPECT_EQ(facts->loadReads, 1);
    EXPECT_EQ(live(), (QStringList{"1m", "201.3 MB"}));

    view.hide();
    QApplication::processEvents();
    EXPECT_EQ(live(), (QStringList{"—", "—"}));
    facts->loads = {{"accel0", 3'725'000'000, 1400, 402'653'184}};
    rig.pass();
    rig.pass();
    EXPECT_TRUE(worker.jobs.empty()) << "nothing is read off screen";

    view.show();
    QApplication::processEvents();
    EXPECT_EQ(live(), (QStringList{"—", "—"}));
    worker.releaseAll();
    EXPECT_EQ(live(), (QStringList{"1h 2m", "402.7 MB"}));
    EXPECT_EQ(facts->loadReads, 2);

    // A processor gone from the kernel's list: nothing of it is current.
    facts->loads.clear();
    rig.pass();
    worker.releaseAll();
    EXPECT_EQ(live(), (QStringList{"—", "—"}));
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
