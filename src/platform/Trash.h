#pragma once

#include <QString>

namespace velnor::platform {

// The desktop's Trash can. The entry named by the path is moved as found: a link moves, never
// its target, and a path that reaches its entry through a link is refused.
class Trash {
public:
    virtual ~Trash() = default;
    // False on any failure (no such entry, no Trash on that file system, no permission). When
    // `placedAt` is given it receives where the entry now lies in the Trash (empty when unknown).
    virtual bool moveToTrash(const QString& path, QString* placedAt = nullptr) = 0;
};

// The desktop's Trash (lives for the whole process).
Trash& systemTrash();

}  // namespace velnor::platform
