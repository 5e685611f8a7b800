#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

#include "platform/FolderSharing.h"

class QAbstractButton;

namespace velnor::platform {
class FolderChooser;
class SyncFolder;
}  // namespace velnor::platform
namespace velnor::theme {
class ThemeService;
}
namespace velnor::ui::hw {
class TextLine;
}
namespace velnor::ui {
class SymbolView;
}

namespace velnor::remote {

// What the folder step works with.
struct SyncFolderStepServices {
    platform::FolderChooser& chooser;
    platform::SyncFolder& folder;
    platform::FolderSharingLookup& sharing;
    const theme::ThemeService* theme = nullptr;
};

// The first step of every sign-in, a window-modal sheet: what the shared folder is for and how
// to share it, the folder (the current sync folder until the user chooses another with the
// folder prompt), and whether a sync tool shares it. "Sign In" makes a chosen folder the sync
// folder, then runs `signIn`; "Cancel" attempts nothing.
class SyncFolderStep final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    SyncFolderStep(const SyncFolderStepServices& services, std::function<void()> signIn,
                   QWidget* parent = nullptr);

    // The folder a sign-in now would use.
    QString folder() const;
    // The texts as shown.
    QString folderText() const;
    QString sharingText() const;
    QAbstractButton* chooseButton() const { return choose_; }
    QAbstractButton* signInButton() const { return signIn_; }
    QAbstractButton* cancelButton() const { return cancel_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void chooseFolder();
    void lookUp();
    void showSharing(const std::optional<platform::FolderSharing>& sharing);
    void signInNow();

    SyncFolderStepServices services_;
    std::function<void()> signInTask_;
    std::optional<QString> chosen_;
    quint64 lookups_ = 0;  // an answer for an earlier folder is dropped
    QWidget* folderBox_;
    ui::hw::TextLine* folderLine_;
    ui::SymbolView* sharingSymbol_;
    ui::hw::TextLine* sharingLine_;
    QAbstractButton* choose_;
    QAbstractButton* signIn_;
    QAbstractButton* cancel_;
};

// Opens the folder step over `view`'s window (no nested event loop). The step belongs to
// `view`: once it is closed, nothing runs.
SyncFolderStep* chooseSyncFolderThenSignIn(QWidget* view, const SyncFolderStepServices& services,
                                           std::function<void()> signIn);

// The folder prompt's title.
QString syncFolderPromptTitle();

}  // namespace velnor::remote
