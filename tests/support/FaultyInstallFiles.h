#pragma once

#include <QFileInfo>
#include <QString>
#include <cerrno>
#include <vector>

#include "update/InstallFiles.h"

namespace velnor::test {

// The real file operations, of which chosen calls fail: a fault matches an operation by name
// ("move", "moveNoReplace", "exchange", "copy", "remove", "sync") and by parts of its paths
// (empty matches anything, `toEndsWith` for how `to` ends); it fails `times` calls (-1: all) with
// `error`. Every call is recorded as "op from -> to".
// A folder listed in `unwritable` is one this user may not write, as its mode makes it for anyone
// but root (whom modes do not stop, and the tests may run as root): it says so when asked, and
// every call that would add an entry to it or take one out fails with EACCES.
class FaultyInstallFiles : public update::InstallFiles {
public:
    struct Fault {
        QString op{};
        QString fromContains{};
        QString toContains{};
        int error = EIO;
        QString toEndsWith{};  // when set, `to` must end with it
        int times = -1;
    };

    int move(const QString& from, const QString& to) override {
        if (int e = fault(QStringLiteral("move"), from, to))
            return e;
        return InstallFiles::move(from, to);
    }
    int moveNoReplace(const QString& from, const QString& to) override {
        if (int e = fault(QStringLiteral("moveNoReplace"), from, to))
            return e;
        return InstallFiles::moveNoReplace(from, to);
    }
    int exchange(const QString& a, const QString& b) override {
        if (int e = fault(QStringLiteral("exchange"), a, b))
            return e;
        return InstallFiles::exchange(a, b);
    }
    int copy(const QString& from, const QString& to) override {
        if (int e = fault(QStringLiteral("copy"), from, to))
            return e;
        return InstallFiles::copy(from, to);
    }
    int remove(const QString& path) override {
        if (int e = fault(QStringLiteral("remove"), path, {}))
            return e;
        return InstallFiles::remove(path);
    }
    bool isWritableFolder(const QString& folder) override {
        return !unwritable.contains(folder) && InstallFiles::isWritableFolder(folder);
    }
    int makeExecutableAndSync(const QString& path) override {
        if (int e = fault(QStringLiteral("sync"), path, {}))
            return e;
        return InstallFiles::makeExecutableAndSync(path);
    }

    std::vector<Fault> faults;
    QStringList unwritable;
    QStringList calls;

private:
    bool inUnwritable(const QString& path) const {
        return !path.isEmpty() && unwritable.contains(QFileInfo(path).absolutePath());
    }
    int fault(const QString& op, const QString& from, const QString& to) {
        calls << op + QLatin1Char(' ') + from + QStringLiteral(" -> ") + to;
        if (inUnwritable(to) ||
            (op != QLatin1String("copy") && op != QLatin1String("sync") && inUnwritable(from)))
            return EACCES;
        for (Fault& f : faults) {
            if (f.op != op || f.times == 0 || !from.contains(f.fromContains) ||
                !to.contains(f.toContains) || !to.endsWith(f.toEndsWith))
                continue;
            if (f.times > 0)
                --f.times;
            return f.error;
        }
        return 0;
    }
};

}  // namespace velnor::test
