/*
 * A test starts a scan on the rig, feeds the scanner progress or a final snapshot through the
 * scripted walk, and then looks at the scanner or the fake Trash. The feeding calls go to the walk
 * handed out last, so a scan has to be running before progress or complete is called. Both deliver
 * before they return.
 */
#pragma once

// A real storage scanner over a scripted walk and the fake Trash, and the snapshots its tests
// play.

#include <QFile>
#include <QUrl>
#include <vector>

#include "storage/StorageScanner.h"
#include "support/FakeTrash.h"
#include "support/ScriptedWalk.h"
#include "support/VirtualTime.h"

namespace velnor::test {

inline const QString kScanHome = QStringLiteral("/home/u");

inline storage::FoundFile foundFile(const QString& rel, qint64 size,
                                    const QString& home = kScanHome) {
    const QString path = home + u'/' + rel;
    return {QUrl::fromLocalFile(path), size, QFile::encodeName(path)};
}

inline std::pair<QString, storage::CacheBucketValue> cacheBucket(const QString& root,
                                                                 const QString& item, qint64 size,
                                                                 qint64 count = 1) {
    // The root brings its own leading slash, unlike the relative path given to foundFile:
    // "/.cache" and "pip" give "/home/u/.cache/pip".
    const QString key = kScanHome + root + u'/' + item;
    return {key,
            {storage::bucketDisplay(key, kScanHome), size, count, QFile::encodeName(key), root}};
}

struct ScanRig {
    ScanRig() : scanner(walk.factory(), trash, time) {}

    void progress(qint64 examined) {
        walk.last().yield(ScriptedWalk::progress(examined));
        ScriptedWalk::deliver();
    }
    // Ends the running scan with these results.
    void complete(qint64 examined, std::vector<storage::FoundFile> files,
                  std::vector<std::pair<QString, storage::CacheBucketValue>> buckets = {}) {
        storage::ScanSnapshot s;
        s.examined = examined;
        // Summed before the files are moved away below. Bucket sizes are not part of this total.
        for (const auto& f : files)
            s.totalSize += f.size;
        s.found = std::move(files);
        for (auto& [key, value] : buckets)
            s.cacheBuckets.insert(key, value);
        s.isComplete = true;
        walk.last().yield(std::move(s));
        walk.last().finish();
        ScriptedWalk::deliver();
    }
    void scan(qint64 examined, std::vector<storage::FoundFile> files,
              std::vector<std::pair<QString, storage::CacheBucketValue>> buckets = {}) {
        scanner.startScan();
        complete(examined, std::move(files), std::move(buckets));
    }

    ScriptedWalk walk;
    FakeTrash trash;
    VirtualTime time;
    // Declared last because its constructor takes the three members above; they are built before
    // it and destroyed after it.
    storage::StorageScanner scanner;
};

}  // namespace velnor::test
