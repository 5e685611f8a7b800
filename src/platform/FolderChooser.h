#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace velnor::platform {

// Asks the user to choose a folder. The prompt belongs to the window of `view` (modal to that
// window only) and never runs a nested event loop: the answer arrives later through `done`,
// with the chosen folder's absolute path, or nothing when the user cancelled. When `view` is
// gone before the answer (its screen closed), `done` is never called.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    virtual void chooseFolder(QWidget* view, const QString& title, const QString& startFolder,
                              std::function<void(std::optional<QString>)> done) = 0;
};

}  // namespace velnor::platform
