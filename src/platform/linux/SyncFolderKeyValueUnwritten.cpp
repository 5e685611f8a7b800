#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "platform/linux/SyncFolderKeyValueFiles.h"
#include "platform/linux/SyncFolderKeyValueStore.h"

// The store's local file of the entries a quit left unwritten, and the copies of it kept aside.
namespace velnor::platform {

using namespace keyvaluefiles;

namespace {

void warn(const QString& line) {
    qWarning().noquote() << QStringLiteral("velnor: ") + line;
}

}  // namespace

QString SyncFolderKeyValueStore::defaultUnwrittenFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/unwritten-shared-entries.json");
}

void SyncFolderKeyValueStore::takeUnwritten() {
    if (unwrittenFile_.isEmpty() || root_.isEmpty())
        return;
    // Copies an earlier quit kept aside because they could not be read then are taken as the file
    // itself is, oldest first: by time, so neither loses to the other.
    bool taken = false;
    for (const QString& copy : unwrittenAsideCopies(unwrittenFile_)) {
        if (takeUnwrittenFile(copy, true)) {
            unwrittenAsideTaken_ << copy;
            taken = true;
        }
    }
    if (takeUnwrittenFile(unwrittenFile_, false)) {
        unwrittenKept_ = true;
        taken = true;
    }
    if (!taken)
        return;
    // Written by this device before a quit: they are this device's entries, with their times,
    // and go to the folder with the next write.
    ownDirty_ = !own_.isEmpty();
    ++ownVersion_;
    merge();
}

bool SyncFolderKeyValueStore::takeUnwrittenFile(const QString& path, bool keptAside) {
    using State = UnwrittenRead::State;
    const UnwrittenRead read = readUnwritten(path, deviceID_);
    switch (read.state) {
        case State::Missing:
            return false;
        case State::Unreadable:
            // Perhaps readable at the next start (its mode or the disk put right): left in place,
            // and (the file itself) kept aside before a quit here writes its own.
            if (!keptAside)
                unwrittenUnread_ = true;
            warn(QStringLiteral("the shared entries a quit left unwritten in %1 cannot be read; "
                                "the file is left for the next start")
                     .arg(path));
            return false;
        case State::Damaged:
            // A copy kept aside stays as it is: it was said when it was put there.
            if (!keptAside)
                setUnwrittenAside(QStringLiteral("cannot be used"));
            return false;
        case State::Ok:
            break;
    }
    // Meant for another folder (the setting changed, or a reset chose the default one): those
    // entries stay behind, as a switch that leaves them does.
    if (QDir::cleanPath(read.unwritten.root) != root_) {
        QFile::remove(path);
        warn(
            QStringLiteral("the shared entries a quit left unwritten in %1 were meant for the sync "
                           "folder %2, not %3; they are dropped")
                .arg(path, read.unwritten.root, root_));
        return false;
    }
    if (read.skipped > 0) {
        warn(QStringLiteral("%1 of the shared entries a quit left unwritten in %2 cannot be used "
                            "(a damaged time or no value); they are dropped")
                 .arg(read.skipped)
                 .arg(path));
    }
    mergeByStamp(own_, read.unwritten.entries);
    return true;
}

void SyncFolderKeyValueStore::setUnwrittenAside(const QString& why) {
    const QString aside = moveUnwrittenAside(unwrittenFile_, clock_.now().toMSecsSinceEpoch());
    if (aside.isEmpty()) {
        warn(QStringLiteral("the shared entries a quit left unwritten in %1 %2, and the file "
                            "cannot be moved aside")
                 .arg(unwrittenFile_, why));
        return;
    }
    warn(QStringLiteral("the shared entries a quit left unwritten in %1 %2; the file is kept as %3")
             .arg(unwrittenFile_, why, aside));
}

void SyncFolderKeyValueStore::keepUnwritten() {
    if (unwrittenFile_.isEmpty())
        return;
    // What this start could not read is never written over.
    if (unwrittenUnread_) {
        setUnwrittenAside(QStringLiteral("could not be read at the start"));
        unwrittenUnread_ = false;
    }
    unwrittenKept_ = writeUnwritten(unwrittenFile_, deviceID_, Unwritten{root_, own_});
    // The copies taken back at the start are in it now.
    if (unwrittenKept_) {
        for (const QString& copy : std::as_const(unwrittenAsideTaken_))
            QFile::remove(copy);
        unwrittenAsideTaken_.clear();
    }
}

void SyncFolderKeyValueStore::deleteUnwrittenFile() {
    // The folder holds every entry: nothing is left for the next start.
    for (const QString& copy : std::as_const(unwrittenAsideTaken_))
        QFile::remove(copy);
    unwrittenAsideTaken_.clear();
    if (!unwrittenKept_)
        return;
    QFile::remove(unwrittenFile_);
    unwrittenKept_ = false;
}

}  // namespace velnor::platform
