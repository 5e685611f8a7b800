/*
 * Prompts for the shared folder and, when one is chosen, stores it before the sign-in starts, so
 * the sign-in already sees the new root.
 */
#include "theme/components/SyncFolderStep.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "platform/FolderChooser.h"
#include "platform/SyncFolder.h"

namespace velnor::remote {

QString syncFolderPromptTitle() {
    return QCoreApplication::translate("SyncFolderStep", "Choose the Folder Your Devices Share");
}

void chooseSyncFolderThenSignIn(QWidget* view, platform::FolderChooser& chooser,
                                platform::SyncFolder& folder, std::function<void()> signIn) {
    // If the view or the sync folder is destroyed before the answer arrives, its QPointer reads
    // null and the callback does nothing.
    QPointer<QWidget> guard(view);
    QPointer<platform::SyncFolder> target(&folder);
    chooser.chooseFolder(
        view, syncFolderPromptTitle(), folder.root(),
        [guard, target, signIn = std::move(signIn)](std::optional<QString> chosen) {
            if (!guard || !target || !chosen)
                return;
            target->setRoot(*chosen);
            if (signIn)
                signIn();
        });
}

}  // namespace velnor::remote
