/*
 * Drives the folder chooser through cancelling, choosing and losing its window, by finding the
 * real dialog among the view's children and closing it from code. Each answer is appended to one
 * list, so its length shows whether a request was answered once or not at all.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>

#include "platform/linux/desktop/DialogFolderChooser.h"

using velnor::platform::DialogFolderChooser;

namespace {

// Children are listed in the order they were added, so the last is the newest even if an earlier
// dialog still exists.
QFileDialog* openDialog(QWidget& view) {
    const auto dialogs = view.findChildren<QFileDialog*>();
    return dialogs.isEmpty() ? nullptr : dialogs.last();
}

}  // namespace

TEST(DialogFolderChooser, AsksForAFolderInTheViewsWindowAndAnswersOnce) {
    QTemporaryDir start;
    QTemporaryDir other;
    DialogFolderChooser chooser;
    auto view = std::make_unique<QWidget>();
    view->show();
    std::vector<std::optional<QString>> answers;
    const auto ask = [&] {
        chooser.chooseFolder(view.get(), "Choose", start.path(),
                             [&](std::optional<QString> folder) { answers.push_back(folder); });
        return openDialog(*view);
    };

    QFileDialog* dialog = ask();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(start.path()).canonicalPath());
    EXPECT_TRUE(answers.empty());  // nothing waits for the user
    dialog->reject();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], std::nullopt);

    dialog = ask();
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(other.path());
    dialog->selectFile(other.path());
    // QFileDialog::accept is protected, so the call goes through QDialog, where it is public;
    // being virtual, it still runs the file dialog's version.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_EQ(answers.size(), 2u);
    ASSERT_TRUE(answers[1].has_value());
    EXPECT_EQ(QDir(*answers[1]).canonicalPath(), QDir(other.path()).canonicalPath());

    // The view closes while the dialog is open: no answer.
    ask();
    // Destroying the view deletes its child dialog, which must not count as a cancel.
    view.reset();
    EXPECT_EQ(answers.size(), 2u);
}
