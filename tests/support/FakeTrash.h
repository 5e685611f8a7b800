#pragma once

#include <QSet>
#include <QString>
#include <vector>

#include "platform/Trash.h"

namespace velnor::test {

// Records every move; the paths in `failing` (or every path while `failAll`) fail.
class FakeTrash final : public platform::Trash {
public:
    bool moveToTrash(const QString& path, QString* placedAt = nullptr) override {
        attempts.push_back(path);
        if (failAll || failing.contains(path))
            return false;
        moved.push_back(path);
        if (placedAt)
            *placedAt =
                placedIn.isEmpty() ? QString() : placedIn + path.mid(path.lastIndexOf(u'/'));
        return true;
    }

    std::vector<QString> attempts;
    std::vector<QString> moved;
    QSet<QString> failing;
    // The folder a moved entry is said to lie in, under its own name; empty: the place is unknown.
    QString placedIn;
    bool failAll = false;
};

}  // namespace velnor::test
