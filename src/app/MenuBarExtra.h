#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

namespace velnor::ui {

// The tray item. While inserted and where the desktop has a tray, it shows the app's mark; a
// click opens the main window. Without a tray nothing shows and the app works from its window.
class MenuBarExtra : public QObject {
    Q_OBJECT
public:
    // `trayAllowed` false keeps it from ever touching the desktop's tray (tests).
    explicit MenuBarExtra(bool trayAllowed = true, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    bool isInserted() const { return inserted_; }
    void setInserted(bool inserted);
    // Whether an item actually sits in the desktop's tray.
    bool isShownInTray() const;

    // The tray mark: the logo on a transparent square.
    static QIcon trayIcon();

signals:
    void openMainWindowRequested();
    void quitRequested();

private:
    void createItem();

    bool trayAllowed_;
    bool inserted_ = false;
    QPointer<QSystemTrayIcon> item_;
    QMenu* menu_ = nullptr;
};

}  // namespace velnor::ui
