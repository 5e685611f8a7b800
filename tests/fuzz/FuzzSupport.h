#pragma once

// Shared pieces of the fuzz targets: a Qt application object, a private copy of a fixture tree
// that a target writes its input into, and the choice of one of several files by the input's
// first byte.

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace velnor::fuzz {

// Runs work at once on the calling thread.
class InlineWorker final : public velnor::platform::Worker {
public:
    void run(std::function<void()> work, QObject*, std::function<void()> done) override {
        work();
        if (done)
            done();
    }
};

inline void ensureApp() {
    static int argc = 1;
    static char name[] = "velnor-fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// A copy of tests/fixtures/<name> in a temporary folder, for the life of the process.
class FixtureTree {
public:
    explicit FixtureTree(const char* name)
        : dir_(QDir::tempPath() + QStringLiteral("/velnor-fuzz-XXXXXX")) {
        const QString source = QStringLiteral(VELNOR_FIXTURES_DIR "/") + QLatin1String(name);
        QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = dir_.path() + from.mid(source.size());
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(from, to);
        }
    }
    QString root() const { return dir_.path(); }

    // Replaces one file of the tree with `bytes`.
    void write(std::string_view relPath, const uint8_t* bytes, size_t size) const {
        const QString path = dir_.path() + QLatin1Char('/') +
                             QString::fromUtf8(relPath.data(), qsizetype(relPath.size()));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(reinterpret_cast<const char*>(bytes), qint64(size));
    }

private:
    QTemporaryDir dir_;
};

// The input's first byte picks one of `files`; the rest is that file's new content.
inline void writePicked(const FixtureTree& tree, const std::vector<std::string_view>& files,
                        const uint8_t* data, size_t size) {
    if (size == 0 || files.empty())
        return;
    tree.write(files[data[0] % files.size()], data + 1, size - 1);
}

}  // namespace velnor::fuzz
