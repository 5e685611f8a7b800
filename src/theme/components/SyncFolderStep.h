#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace velnor::platform {
class FolderChooser;
class SyncFolder;
}  // namespace velnor::platform

namespace velnor::remote {

// The first step of every sign-in: the user picks the folder their devices share, starting at
// the current one. A chosen folder becomes the sync folder and then `signIn` runs; a cancelled
// prompt attempts nothing. The answer belongs to `view`: once it is closed, nothing runs.
void chooseSyncFolderThenSignIn(QWidget* view, platform::FolderChooser& chooser,
                                platform::SyncFolder& folder, std::function<void()> signIn);

// The prompt's title.
QString syncFolderPromptTitle();

}  // namespace velnor::remote
