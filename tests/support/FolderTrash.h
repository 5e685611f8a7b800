#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <vector>

#include "platform/Trash.h"

namespace velnor::test {

// A Trash that is a plain folder: moved entries keep their name (a counter is added when it is
// taken). `failAll` makes every move fail.
class FolderTrash final : public platform::Trash {
public:
    explicit FolderTrash(QString folder) : folder_(std::move(folder)) { QDir().mkpath(folder_); }

    bool moveToTrash(const QString& path, QString* placedAt = nullptr) override {
        if (failAll)
            return false;
        QString to = folder_ + QLatin1Char('/') + QFileInfo(path).fileName();
        for (int i = 2; QFileInfo::exists(to) || QFileInfo(to).isSymLink(); ++i)
            to = folder_ + QLatin1Char('/') + QFileInfo(path).fileName() + QString::number(i);
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(to).constData()) != 0)
            return false;
        moved.push_back(to);
        if (placedAt)
            *placedAt = to;
        return true;
    }

    std::vector<QString> moved;  // where each entry went
    bool failAll = false;

private:
    QString folder_;
};

}  // namespace velnor::test
