/*
 * Shows a window-modal folder dialog without blocking and hands `done` the chosen folder, or
 * nullopt when the user cancels, at most once and only while the view still exists.
 */
#include "platform/linux/desktop/DialogFolderChooser.h"

#include <QFileDialog>
#include <QPointer>

namespace velnor::platform {

void DialogFolderChooser::chooseFolder(QWidget* view, const QString& title,
                                       const QString& startFolder,
                                       std::function<void(std::optional<QString>)> done) {
    // Owned by the view: a closed screen takes its dialog with it, and no answer comes.
    auto* dialog = new QFileDialog(view, title, startFolder);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> guard(view);
    // Shared, because the lambda's own captures are const and it must still be able to empty the
    // callback.
    auto answer = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(done));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, guard, answer](int result) {
        if (!guard || !*answer)
            return;
        // Emptied before it is called, so a second `finished` finds nothing to run.
        auto reply = std::exchange(*answer, {});
        const QStringList chosen = dialog->selectedFiles();
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
            reply(chosen.first());
        else
            reply(std::nullopt);
    });
    // Returns at once; the result arrives through `finished`, connected above.
    dialog->open();
}

}  // namespace velnor::platform
