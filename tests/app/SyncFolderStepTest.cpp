#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "platform/SyncFolder.h"
#include "platform/UserDefaults.h"
#include "support/FakeFolderChooser.h"
#include "theme/components/SyncFolderStep.h"

using namespace velnor;
using velnor::test::FakeFolderChooser;

TEST(SyncFolderStep, SignsInOnlyAfterAFolderIsChosenForAnOpenView) {
    platform::MemoryUserDefaults defaults;
    platform::SyncFolder folder(defaults, "/data/velnor/cloud");
    FakeFolderChooser chooser;
    auto view = std::make_unique<QWidget>();
    int signIns = 0;
    const auto start = [&] {
        remote::chooseSyncFolderThenSignIn(view.get(), chooser, folder, [&] {
            // The folder is switched before the sign-in looks at it.
            EXPECT_EQ(folder.root(), "/srv/shared");
            ++signIns;
        });
    };

    start();
    ASSERT_EQ(chooser.prompts.size(), 1u);
    EXPECT_EQ(chooser.prompts[0].startFolder, "/data/velnor/cloud");
    EXPECT_EQ(chooser.prompts[0].view, view.get());
    chooser.cancel();
    EXPECT_EQ(signIns, 0);
    EXPECT_TRUE(folder.isDefault());
    EXPECT_FALSE(defaults.contains(platform::SyncFolder::kSettingKey));

    start();
    chooser.accept("/srv/shared");
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(defaults.stringValue(platform::SyncFolder::kSettingKey), "/srv/shared");

    // The next prompt opens on the chosen folder; a view closed meanwhile gets no answer.
    start();
    EXPECT_EQ(chooser.prompts[0].startFolder, "/srv/shared");
    view.reset();
    chooser.accept("/elsewhere");
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(folder.root(), "/srv/shared");
}
