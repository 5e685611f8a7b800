#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace velnor::platform {

class Worker;

// One application entry of the desktop's menus.
struct InstalledApp {
    QString id;       // "org.gnome.Calculator" for .../applications/org.gnome.Calculator.desktop
    QString program;  // canonical path of the program it starts; empty when none was found
    QString icon;     // the Icon value as written (a name or a path)
    bool noDisplay = false;

    bool operator==(const InstalledApp&) const = default;
};

// The installed applications, looked up by program and by id.
class InstalledAppIndex {
public:
    InstalledAppIndex() = default;
    explicit InstalledAppIndex(std::vector<InstalledApp> entries);

    const std::vector<InstalledApp>& entries() const { return entries_; }
    const InstalledApp* byId(const QString& id) const;

    // The entry that makes a running program an application: its executable is the entry's
    // program, or its sandbox app id is the entry's id. Entries hidden from the menus
    // (NoDisplay) never count. `executablePath` is the kernel's resolved path.
    const InstalledApp* applicationFor(const std::optional<QString>& executablePath,
                                       const std::optional<QString>& sandboxAppID) const;

private:
    std::vector<InstalledApp> entries_;
    QHash<QString, qsizetype> byId_;
    QHash<QString, qsizetype> byProgram_;  // shown entries only
};

// Where desktop entries are looked for, in order of precedence.
struct AppSearchPaths {
    QStringList applicationDirs;  // folders named ".../applications"
    QStringList path;             // the PATH folders programs are looked up in

    // From XDG_DATA_HOME, XDG_DATA_DIRS, HOME and PATH (with their usual defaults), followed by
    // the flatpak exports and snapd's folder where not already listed.
    static AppSearchPaths fromEnvironment();
};

// Reads every desktop entry below the given folders. Blocks; entries that cannot be read are
// skipped one by one.
InstalledAppIndex buildInstalledAppIndex(const AppSearchPaths& paths);

// The installed-applications index, built once off the main thread.
class InstalledApps : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isReady() const = 0;
    // Empty until ready.
    virtual const InstalledAppIndex& index() const = 0;

signals:
    void ready();
};

// Starts building at once on `worker`; emits ready() on the owner's thread when done.
class DesktopEntryApps final : public InstalledApps {
    Q_OBJECT
public:
    DesktopEntryApps(AppSearchPaths paths, Worker& worker, QObject* parent = nullptr);
    bool isReady() const override { return ready_; }
    const InstalledAppIndex& index() const override { return index_; }

private:
    InstalledAppIndex index_;
    bool ready_ = false;
};

}  // namespace velnor::platform
