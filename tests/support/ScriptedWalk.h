#pragma once

#include <QCoreApplication>
#include <memory>
#include <vector>

#include "storage/SnapshotStream.h"

namespace velnor::test {

// A walk the test plays by hand: every stream the factory makes is recorded with its producer
// side, so a test yields snapshots and ends streams as it likes; deliver() hands them over.
class ScriptedWalk {
public:
    storage::WalkFactory factory() {
        return [this] {
            auto stream = std::make_unique<storage::SnapshotStream>();
            walks.push_back(stream->continuation());
            return stream;
        };
    }

    storage::SnapshotContinuation& last() { return *walks.back(); }
    size_t started() const { return walks.size(); }

    // Runs the queued deliveries of every stream.
    static void deliver() { QCoreApplication::sendPostedEvents(); }

    static storage::ScanSnapshot progress(qint64 examined) {
        storage::ScanSnapshot s;
        s.examined = examined;
        return s;
    }

    std::vector<std::shared_ptr<storage::SnapshotContinuation>> walks;
};

}  // namespace velnor::test
