#include <gtest/gtest.h>

#include "remote/FolderStepRules.h"

using namespace velnor;
using platform::FolderSharing;
using remote::monitorscreen::Tone;
namespace fs = remote::folderstep;

// What the folder step says under the folder: still looking, a Syncthing folder and with how
// many other devices, or that other computers will see this one only once a sync tool shares
// the folder.
TEST(FolderStepRules, TheSharingLineForEachAnswer) {
    using Tool = FolderSharing::Tool;
    using Asked = FolderSharing::Asked;
    struct Case {
        std::optional<FolderSharing> sharing;
        QString text;
        Tone tone;
        bool textInTone = false;
    };
    const Case cases[] = {
        {std::nullopt, "Looking for a sync tool that shares this folder…", Tone::secondary},
        {FolderSharing{Tool::none, std::nullopt},
         "No sync tool shares this folder. Other computers will see this one only once a sync "
         "tool shares the folder.",
         Tone::orange},
        {FolderSharing{Tool::syncthing, 2, Asked::answered},
         "This is a Syncthing folder, shared with 2 other devices.", Tone::green},
        // Syncthing's settings share the folder, but nothing answers at its interface: the
        // warning is in the warning's own text colour.
        {FolderSharing{Tool::syncthing, std::nullopt, Asked::notRunning},
         "Syncthing is not running, so figures will not travel between your computers. Start "
         "Syncthing on this computer.",
         Tone::orange, true},
        {FolderSharing{Tool::syncthing, std::nullopt, Asked::cannotTell},
         "Syncthing did not answer in time, so Velnor cannot tell whether figures will travel.",
         Tone::secondary},
        {FolderSharing{Tool::none, std::nullopt, Asked::cannotTell},
         "Velnor cannot tell whether a sync tool shares this folder: the answer did not come in "
         "time.",
         Tone::secondary},
        {FolderSharing{Tool::syncthing, 1},
         "This is a Syncthing folder, shared with 1 other device.", Tone::green},
        {FolderSharing{Tool::syncthing, 0},
         "This is a Syncthing folder, but it is not shared with another device yet. Share it in "
         "Syncthing with your other computers.",
         Tone::orange},
        {FolderSharing{Tool::syncthing, std::nullopt}, "Syncthing shares this folder.",
         Tone::green},
    };
    for (const Case& c : cases) {
        const fs::SharingLine line = fs::sharingLine(c.sharing);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.tone, c.tone) << c.text.toStdString();
        EXPECT_EQ(line.textInTone, c.textInTone) << c.text.toStdString();
        EXPECT_FALSE(line.symbol.isEmpty());
    }
    // Two or three plain sentences on what the folder is for and how to share it.
    EXPECT_EQ(fs::intro().count(u'.'), 2);
    EXPECT_TRUE(fs::intro().contains("Syncthing"));
}
