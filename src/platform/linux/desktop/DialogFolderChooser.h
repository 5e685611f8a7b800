#pragma once

#include "platform/FolderChooser.h"

namespace velnor::platform {

// The desktop's folder dialog (the portal's when the desktop offers one), in directory mode.
class DialogFolderChooser final : public FolderChooser {
public:
    void chooseFolder(QWidget* view, const QString& title, const QString& startFolder,
                      std::function<void(std::optional<QString>)> done) override;
};

}  // namespace velnor::platform
