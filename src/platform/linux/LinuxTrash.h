#pragma once

#include "platform/Trash.h"

namespace velnor::platform {

// The freedesktop.org Trash (the user's data folder, or the Trash folder at the top of another
// file system) through Qt's trash operation.
class LinuxTrash final : public Trash {
public:
    bool moveToTrash(const QString& path, QString* placedAt = nullptr) override;
};

}  // namespace velnor::platform
