#pragma once

// Small trees on disk for the walk's tests, a sink that records what the walk yields, and a clock
// that moves on by itself.

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>

#include "platform/Clock.h"
#include "platform/FolderReader.h"
#include "platform/MountedVolumes.h"
#include "storage/HomeWalk.h"
#include "support/FakeThreadPriority.h"

namespace velnor::test {

// Every read of the continuous clock moves it on by `step`.
class SteppingClock final : public platform::Clock {
public:
    explicit SteppingClock(std::chrono::milliseconds step) : step_(step) {}
    QDateTime now() const override { return QDateTime::fromSecsSinceEpoch(1'765'000'000, Qt::UTC); }
    std::chrono::nanoseconds monotonic() const override {
        const int n = reads_.fetch_add(1);
        if (onRead)
            onRead(n);
        return std::chrono::nanoseconds(step_) * n;
    }
    int reads() const { return reads_.load(); }
    // Called with the number of the read (from 0) before it returns.
    std::function<void(int)> onRead;

private:
    std::chrono::milliseconds step_;
    mutable std::atomic<int> reads_{0};
};

// Keeps what the walk yields; `onYield` may cancel it.
class RecordingSink final : public storage::SnapshotContinuation {
public:
    bool isCancelled() const override { return cancelled; }
    void yield(storage::ScanSnapshot s) override {
        EXPECT_FALSE(finished) << "yield after finish";
        snapshots.push_back(std::move(s));
        if (onYield)
            onYield(snapshots.back());
    }
    void finish() override {
        EXPECT_FALSE(finished) << "finished twice";
        finished = true;
    }

    const storage::ScanSnapshot* complete() const {
        return !snapshots.empty() && snapshots.back().isComplete ? &snapshots.back() : nullptr;
    }

    std::vector<storage::ScanSnapshot> snapshots;
    std::function<void(const storage::ScanSnapshot&)> onYield;
    bool cancelled = false;
    bool finished = false;
};

// Empties the folder open at `fd` whatever its names and depth (QDir cannot: it goes through
// text paths).
inline void removeBelow(int fd) {
    const int listed = dup(fd);
    DIR* dir = listed >= 0 ? fdopendir(listed) : nullptr;
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* d = readdir(dir))
        if (std::string_view(d->d_name) != "." && std::string_view(d->d_name) != "..")
            names.emplace_back(d->d_name);
    closedir(dir);
    for (const std::string& name : names) {
        if (unlinkat(fd, name.c_str(), 0) == 0)
            continue;
        fchmodat(fd, name.c_str(), 0700, 0);
        const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0) {
            removeBelow(sub);
            ::close(sub);
        }
        unlinkat(fd, name.c_str(), AT_REMOVEDIR);
    }
}

// A folder standing in for the home folder.
class Tree {
public:
    Tree() { EXPECT_TRUE(dir_.isValid()); }
    ~Tree() {
        const int fd = ::open(raw().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            removeBelow(fd);
            ::close(fd);
        }
    }
    QString path() const { return dir_.path(); }
    QByteArray raw() const { return QFile::encodeName(dir_.path()); }
    QString at(const QString& rel) const { return dir_.filePath(rel); }

    void folder(const QString& rel) const { QDir().mkpath(at(rel)); }
    // A sparse file: its logical size costs no disk space.
    void file(const QString& rel, qint64 size) const {
        QDir().mkpath(QFileInfo(at(rel)).absolutePath());
        QFile f(at(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    void rawFile(const QByteArray& rel, qint64 size) const {
        const QByteArray p = raw() + '/' + rel;
        const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << p.constData();
        ASSERT_EQ(ftruncate(fd, size), 0);
        ::close(fd);
    }
    // Another name of the file at `existing`.
    void hardLink(const QString& existing, const QString& rel) const {
        QDir().mkpath(QFileInfo(at(rel)).absolutePath());
        ASSERT_EQ(::link(QFile::encodeName(at(existing)).constData(),
                         QFile::encodeName(at(rel)).constData()),
                  0);
    }
    void link(const QString& rel, const QByteArray& target) const {
        QDir().mkpath(QFileInfo(at(rel)).absolutePath());
        ASSERT_EQ(symlink(target.constData(), QFile::encodeName(at(rel)).constData()), 0);
    }

private:
    QTemporaryDir dir_;
};

// What a test walk of a real folder reads with: this machine's folder reader and mount table, a
// clock that stands still, and a stand-in for the thread's priority.
inline storage::WalkOptions machineReaders() {
    storage::WalkOptions o;
    o.clock = std::make_shared<SteppingClock>(std::chrono::milliseconds(0));
    o.folders = platform::makeFolderReader();
    o.mounts = platform::makeMountedVolumes(QStringLiteral("/"));
    o.priority = std::make_shared<FakeThreadPriority>();
    return o;
}

// Options for one test walk: `set` changes what the test needs.
inline storage::WalkOptions options(const std::function<void(storage::WalkOptions&)>& set) {
    storage::WalkOptions o = machineReaders();
    set(o);
    return o;
}

inline RecordingSink walk(const QByteArray& home, storage::WalkOptions options = machineReaders()) {
    options.home = home;
    RecordingSink sink;
    storage::scanHome(sink, options);
    return sink;
}

// Drops the calling thread's power to read past file permissions (a root test run has it), so
// unreadable folders stay unreadable; restored on destruction. Capabilities are per thread.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        dropped[0].effective &= ~mask;
        active_ = syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~WithoutPermissionOverride() {
        if (active_)
            syscall(SYS_capset, &header_, saved_);
    }
    // False when the thread may still read past permissions.
    bool effective() const { return geteuid() != 0 || active_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

}  // namespace velnor::test
