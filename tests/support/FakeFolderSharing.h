#pragma once

#include <QPointer>
#include <QStringList>
#include <vector>

#include "platform/FolderSharing.h"

namespace velnor::test {

// Answers how a folder is shared: at once with `answer`, or, without one, only when the test
// replies (the oldest question first).
class FakeFolderSharing final : public platform::FolderSharingLookup {
public:
    void lookUp(const QString& folder, QObject* context,
                std::function<void(platform::FolderSharing)> done) override {
        asked.push_back(folder);
        if (answer) {
            done(*answer);
            return;
        }
        pending.push_back({QPointer<QObject>(context), std::move(done)});
    }
    void reply(const platform::FolderSharing& sharing) {
        if (pending.empty())
            return;
        Pending next = std::move(pending.front());
        pending.erase(pending.begin());
        if (next.context)
            next.done(sharing);
    }

    std::optional<platform::FolderSharing> answer = platform::FolderSharing{};
    QStringList asked;

private:
    struct Pending {
        QPointer<QObject> context;
        std::function<void(platform::FolderSharing)> done;
    };
    std::vector<Pending> pending;
};

}  // namespace velnor::test
