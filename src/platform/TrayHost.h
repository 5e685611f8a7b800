#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>

namespace velnor::platform {

// One picture of a tray icon as status-notifier hosts take it: `width` x `height` pixels, each
// four bytes A, R, G, B (not premultiplied), row after row.
struct TrayIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;

    friend bool operator==(const TrayIconPixmap&, const TrayIconPixmap&) = default;
};

// A tray icon as a status-notifier host takes it: the name of an icon of the desktop's theme,
// which the host can draw in its panel's colours (looked for in `themePath` too, when given), and
// pictures at a few sizes for a host that cannot find or draw it. An empty name leaves only the
// pictures.
struct TrayIcon {
    QString name;
    QString themePath;
    QList<TrayIconPixmap> pixmaps;

    friend bool operator==(const TrayIcon&, const TrayIcon&) = default;
};

// The app's own status-notifier item: registered with the desktop's status-notifier watcher
// while it exists, gone when it is destroyed. The host tells it where the user clicked, in
// global screen coordinates.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~StatusNotifierItem() override = default;

    // The icon; the host is told only when it differs from the last.
    virtual void setIcon(const TrayIcon& icon) = 0;
    // The tooltip's title; the host is told only when it differs from the last.
    virtual void setToolTip(const QString& title) = 0;
    // The menu the host shows for the item: one entry per label, an empty label standing for a
    // separator. A chosen entry comes back as menuEntryChosen() with its index.
    virtual void setMenu(const QStringList& labels) = 0;

signals:
    // A primary click on the item at `point`.
    void activated(QPoint point);
    // The host asks for the item's context menu at `point` (hosts that do not show the menu
    // set with setMenu() themselves).
    void contextMenuRequested(QPoint point);
    void menuEntryChosen(int index);
};

// Whether the desktop runs a host for tray items (a status-notifier host), followed as it comes
// and goes: panels restart, and some desktops start theirs after the applications.
class TrayHostWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayHostWatch() override = default;

    // Any tray host: a status-notifier host, or another kind of tray (an X11 tray).
    virtual bool isHostPresent() const = 0;
    // A status-notifier host in particular: items made by makeNotifierItem() reach it.
    virtual bool isNotifierHostPresent() const { return false; }
    // A new item for the status-notifier host, registered with it; null where there is none.
    virtual std::unique_ptr<StatusNotifierItem> makeNotifierItem() { return nullptr; }

signals:
    // A host appeared or left.
    void hostPresenceChanged();
};

// For sessions without a desktop bus: never a host.
class NoTrayHostWatch final : public TrayHostWatch {
    Q_OBJECT
public:
    using TrayHostWatch::TrayHostWatch;
    bool isHostPresent() const override { return false; }
};

}  // namespace velnor::platform
