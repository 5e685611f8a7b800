#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <memory>

#include "features/tray/view/LiveMenuBarLogo.h"

class QMenu;
class QSystemTrayIcon;

namespace velnor::platform {
class StatusNotifierItem;
class TrayHostWatch;
struct TrayIcon;
}  // namespace velnor::platform

namespace velnor::ui {

struct AppServices;
class MenuBarPanel;

// The tray item. While inserted and where the desktop runs a tray host, it shows the mark; a
// click opens the panel by the icon, the context menu opens the main window or quits. Without a
// tray host nothing shows and the app works from its window. On a status-notifier host the item
// is the app's own (the host passes the point of each click, where the panel opens); an X11
// tray without one gets Qt's tray icon.
class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    // `trayAllowed` false keeps it from ever touching the desktop's tray (tests): the host is
    // then only what `host` reports, and no icon is made.
    MenuBarExtra(AppServices& services, platform::TrayHostWatch& host, bool trayAllowed = true,
                 QObject* parent = nullptr);
    ~MenuBarExtra() override;

    void setInserted(bool inserted);
    // Whether a tray host runs (a status-notifier host, or an XEmbed tray).
    bool isHostLive() const;
    // Inserted and on a live host: the user can reach the app from the tray.
    bool isShownInTray() const { return inserted_ && isHostLive(); }

    // The panel (made on first opening).
    MenuBarPanel* panel() const { return panel_.get(); }
    // Opens the panel next to `iconGeometry` (empty: at the pointer), or closes it.
    void togglePanel(const QRect& iconGeometry = {});
    // Opens the panel at `point` (global screen coordinates, where the host saw the click), or
    // closes it. A point on no screen counts as none.
    void togglePanelAt(QPoint point);
    const LiveMenuBarLogo& logo() const { return logo_; }

    // The app's coloured mark on a transparent square (the window icon).
    static QIcon windowMarkIcon();

signals:
    void openMainWindowRequested();
    void quitRequested();
    // Whether the app can be reached from the tray changed.
    void shownInTrayChanged();

private:
    void createItem();
    void dropItem();
    void hostChanged();
    bool hasItem() const;
    platform::TrayIcon notifierIcon();

    AppServices& services_;
    platform::TrayHostWatch& host_;
    bool trayAllowed_;
    bool inserted_ = false;
    bool wasShown_ = false;
    QPointer<QSystemTrayIcon> item_;
    std::unique_ptr<platform::StatusNotifierItem> notifierItem_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<MenuBarPanel> panel_;
    LiveMenuBarLogo logo_;
};

}  // namespace velnor::ui
