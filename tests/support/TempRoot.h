#pragma once

// A root folder built by a test, for machines the captured fixtures do not cover: files, links
// and named pipes written below a temporary folder that goes away with the object.

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/Files.h"

namespace velnor::test {

class TempRoot {
public:
    void write(const QString& path, const QByteArray& text) {
        writeFile(dir_.filePath(path), text);
    }
    void link(const QString& path, const QString& target) {
        const QString full = dir_.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        ASSERT_TRUE(QFile::link(target, full));
    }
    // A named pipe nobody writes to: a read that waited for a writer would never end.
    void fifo(const QString& path) {
        const QString full = dir_.filePath(path);
        QDir().mkpath(QFileInfo(full).path());
        ASSERT_EQ(::mkfifo(QFile::encodeName(full).constData(), 0600), 0);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

}  // namespace velnor::test
