#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QWidget>
#include <memory>

#include "kit/HardwareWidgets.h"
#include "kit/SettingsKit.h"
#include "kit/SyncFolderStep.h"
#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "remote/FolderStepRules.h"
#include "support/FakeFolderChooser.h"
#include "support/FakeFolderSharing.h"
#include "support/FolderStepDriver.h"
#include "support/Screenshot.h"

using namespace velnor;
using platform::FolderSharing;
using velnor::test::FakeFolderChooser;
using velnor::test::FakeFolderSharing;

namespace {

using Tool = FolderSharing::Tool;

struct Rig {
    Rig() { sharing.answer.reset(); }
    remote::SyncFolderStep* open() {
        return remote::chooseSyncFolderThenSignIn(view.get(), {chooser, folder, sharing, nullptr},
                                                  [this] {
                                                      // Switched before the sign-in looks.
                                                      rootAtSignIn = folder.root();
                                                      ++signIns;
                                                  });
    }

    platform::MemoryUserDefaults defaults;
    platform::SyncFolder folder{defaults, "/data/velnor/cloud"};
    FakeFolderChooser chooser;
    FakeFolderSharing sharing;
    std::unique_ptr<QWidget> view = std::make_unique<QWidget>();
    int signIns = 0;
    QString rootAtSignIn;
};

}  // namespace

// The step says what the folder is for, shows the folder a sign-in would use and how it is
// shared; only "Sign In" signs in, with the folder chosen in it (or the one it showed).
TEST(SyncFolderStep, SignsInOnlyFromTheStepWithTheFolderItShows) {
    Rig rig;
    remote::SyncFolderStep* step = rig.open();
    EXPECT_TRUE(step->isVisible());
    EXPECT_TRUE(step->isModal());
    EXPECT_EQ(step->folderText(), "/data/velnor/cloud");
    EXPECT_EQ(rig.sharing.asked, QStringList{"/data/velnor/cloud"});
    EXPECT_EQ(step->sharingText(), remote::folderstep::sharingLine(std::nullopt).text);
    rig.sharing.reply({Tool::none, std::nullopt});
    EXPECT_EQ(step->sharingText(), remote::folderstep::sharingLine(FolderSharing{}).text);

    // The prompt opens on the step's folder; a cancelled prompt changes nothing.
    step->chooseButton()->click();
    ASSERT_EQ(rig.chooser.prompts.size(), 1u);
    EXPECT_EQ(rig.chooser.prompts[0].startFolder, "/data/velnor/cloud");
    EXPECT_EQ(rig.chooser.prompts[0].view, step);
    EXPECT_EQ(rig.chooser.prompts[0].title, remote::syncFolderPromptTitle());
    rig.chooser.cancel();
    EXPECT_EQ(step->folderText(), "/data/velnor/cloud");

    // A chosen folder is looked at; an answer about the folder before it is dropped.
    step->chooseButton()->click();
    rig.chooser.accept("/srv/shared/");
    step->chooseButton()->click();
    rig.chooser.accept("/srv/synced");
    EXPECT_EQ(rig.sharing.asked, QStringList({"/data/velnor/cloud", "/srv/shared", "/srv/synced"}));
    rig.sharing.reply({Tool::syncthing, 2});
    EXPECT_EQ(step->sharingText(), remote::folderstep::sharingLine(std::nullopt).text);
    rig.sharing.reply({Tool::syncthing, 1});
    EXPECT_EQ(step->folderText(), "/srv/synced");
    EXPECT_EQ(step->sharingText(),
              remote::folderstep::sharingLine(FolderSharing{Tool::syncthing, 1}).text);

    // Cancelled: nothing is attempted, the folder stays the default one.
    step->cancelButton()->click();
    EXPECT_FALSE(step->isVisible());
    EXPECT_EQ(rig.signIns, 0);
    EXPECT_TRUE(rig.folder.isDefault());

    // Signing in without choosing keeps the default folder the default (no setting stored).
    rig.open();
    ASSERT_TRUE(test::signInThroughFolderStep(rig.view.get(), rig.chooser, std::nullopt));
    EXPECT_EQ(rig.signIns, 1);
    EXPECT_FALSE(rig.defaults.contains(platform::SyncFolder::kSettingKey));

    // A chosen folder becomes the sync folder before the sign-in runs.
    rig.open();
    ASSERT_TRUE(test::signInThroughFolderStep(rig.view.get(), rig.chooser, "/srv/shared"));
    EXPECT_EQ(rig.signIns, 2);
    EXPECT_EQ(rig.rootAtSignIn, "/srv/shared");
    EXPECT_EQ(rig.defaults.stringValue(platform::SyncFolder::kSettingKey), "/srv/shared");

    // The next step opens on it; a step whose view closed gets no answer.
    step = rig.open();
    EXPECT_EQ(step->folderText(), "/srv/shared");
    step->chooseButton()->click();
    rig.view.reset();
    rig.chooser.accept("/elsewhere");
    rig.sharing.reply({Tool::syncthing, 3});
    EXPECT_EQ(rig.signIns, 2);
    EXPECT_EQ(rig.folder.root(), "/srv/shared");
}

// A Syncthing folder whose Syncthing is not running is a warning in the warning's own readable
// text colour, not in the primary text colour of the lines beside a coloured symbol.
TEST(SyncFolderStep, SaysInTheWarningColourThatSyncthingIsNotRunning) {
    using Asked = FolderSharing::Asked;
    Rig rig;
    rig.sharing.answer = FolderSharing{Tool::syncthing, std::nullopt, Asked::notRunning};
    remote::SyncFolderStep step({rig.chooser, rig.folder, rig.sharing, nullptr}, {});
    EXPECT_TRUE(step.sharingText().startsWith("Syncthing is not running"));
    const auto* line = step.findChild<ui::hw::TextLine*>("sharing");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->tint().kind, ui::hw::Tint::Kind::fixed);
    EXPECT_EQ(line->tint().fixed, settings::colors::orange());
    rig.sharing.answer = FolderSharing{Tool::syncthing, 2, Asked::answered};
    remote::SyncFolderStep shared({rig.chooser, rig.folder, rig.sharing, nullptr}, {});
    EXPECT_EQ(shared.findChild<ui::hw::TextLine*>("sharing")->tint().kind,
              ui::hw::Tint::Kind::primary);
}

// The folder step in its states, light and dark: still looking, a Syncthing folder shared with
// two other devices, a folder no sync tool shares, and a Syncthing that is not running.
TEST(SyncFolderStep, ScreenshotsLightAndDark) {
    struct Scene {
        const char* name;
        std::optional<FolderSharing> sharing;
    };
    const Scene scenes[] = {
        {"looking", std::nullopt},
        {"syncthing", FolderSharing{Tool::syncthing, 2, FolderSharing::Asked::answered}},
        {"not-shared", FolderSharing{Tool::none, std::nullopt}},
        {"not-running",
         FolderSharing{Tool::syncthing, std::nullopt, FolderSharing::Asked::notRunning}},
    };
    for (const Scene& scene : scenes) {
        for (const bool dark : {false, true}) {
            Rig rig;
            rig.defaults.setValue(platform::SyncFolder::kSettingKey,
                                  QDir::homePath() + "/Sync/Velnor");
            rig.sharing.answer = scene.sharing;
            remote::SyncFolderStep step({rig.chooser, rig.folder, rig.sharing, nullptr}, {});
            EXPECT_EQ(step.folderText(), "~/Sync/Velnor");
            const QSize size = step.size();
            EXPECT_EQ(size.width(), remote::SyncFolderStep::kWidth);
            const QImage image = test::renderWidget(step, size, dark);
            EXPECT_EQ(step.size(), size) << "the sheet keeps its size";
            const QString name = QStringLiteral("sync-folder-step-%1-%2")
                                     .arg(QLatin1String(scene.name),
                                          dark ? QStringLiteral("dark") : QStringLiteral("light"));
            ASSERT_FALSE(test::saveScreenshot(image, name).isEmpty()) << scene.name;
            EXPECT_EQ(image.pixelColor(2, size.height() - 2),
                      dark ? QColor(0x16, 0x15, 0x18) : QColor(Qt::white))
                << scene.name;
        }
    }
}
