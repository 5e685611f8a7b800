#pragma once

// The folder step of sign-in as a user goes through it (GUI tests only).

#include <QAbstractButton>
#include <QList>
#include <optional>

#include "kit/SyncFolderStep.h"
#include "support/FakeFolderChooser.h"

namespace velnor::test {

// The folder steps open over `view`, oldest first.
inline QList<remote::SyncFolderStep*> folderSteps(QWidget* view) {
    QList<remote::SyncFolderStep*> out;
    for (auto* step : view->findChildren<remote::SyncFolderStep*>()) {
        if (step->isVisible())
            out << step;
    }
    return out;
}

// Goes through the newest open step: chooses `folder` with the folder prompt (none keeps the
// folder the step shows), then signs in. False when no step is open.
inline bool signInThroughFolderStep(QWidget* view, FakeFolderChooser& chooser,
                                    const std::optional<QString>& folder) {
    const QList<remote::SyncFolderStep*> steps = folderSteps(view);
    if (steps.isEmpty())
        return false;
    remote::SyncFolderStep* step = steps.last();
    if (folder) {
        step->chooseButton()->click();
        chooser.accept(*folder);
    }
    step->signInButton()->click();
    return true;
}

}  // namespace velnor::test
