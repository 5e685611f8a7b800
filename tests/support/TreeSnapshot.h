#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>

namespace velnor::test {

// Every entry under `root` (links not followed) with its kind, mode and contents or link
// target: two trees are equal byte for byte when their snapshots are. A missing root gives an
// empty snapshot.
inline QMap<QString, QByteArray> treeSnapshot(const QString& root) {
    QMap<QString, QByteArray> tree;
    const auto describe = [](const QString& path) -> QByteArray {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return {};
        const QByteArray mode = QByteArray::number(st.st_mode & 07777, 8);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n =
                ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            return "link " + QByteArray(target, n < 0 ? 0 : n);
        }
        if (S_ISDIR(st.st_mode))
            return "folder " + mode;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return "file " + mode + ' ' + file.readAll();
    };
    struct stat st {};
    if (::lstat(QFile::encodeName(root).constData(), &st) != 0)
        return tree;
    tree.insert(QStringLiteral("."), describe(root));
    if (!S_ISDIR(st.st_mode))
        return tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(path.mid(root.size() + 1), describe(path));
    }
    return tree;
}

}  // namespace velnor::test
