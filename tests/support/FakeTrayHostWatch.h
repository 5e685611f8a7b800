#pragma once

#include <QPointer>

#include "platform/TrayHost.h"

namespace velnor::test {

// A status-notifier item the test clicks on; it counts what the app sends to the host.
class FakeStatusNotifierItem final : public platform::StatusNotifierItem {
    Q_OBJECT
public:
    void setIcon(const platform::TrayIcon& icon) override {
        if (icon == icon_)
            return;
        icon_ = icon;
        ++iconSends;
    }
    void setToolTip(const QString& title) override { toolTip = title; }
    void setMenu(const QStringList& labels) override { menu = labels; }

    const platform::TrayIcon& icon() const { return icon_; }
    const QList<platform::TrayIconPixmap>& pixmaps() const { return icon_.pixmaps; }
    // The host's clicks, at a point in global screen coordinates.
    void click(QPoint point) { emit activated(point); }
    void askForMenu(QPoint point) { emit contextMenuRequested(point); }
    void chooseFromMenu(int index) { emit menuEntryChosen(index); }

    int iconSends = 0;
    QString toolTip;
    QStringList menu;

private:
    platform::TrayIcon icon_;
};

// A tray host that tests start and stop. With `notifier` set it is a status-notifier host and
// makes fake items; otherwise it stands for an X11 tray.
class FakeTrayHostWatch final : public platform::TrayHostWatch {
    Q_OBJECT
public:
    explicit FakeTrayHostWatch(bool present = false) : present_(present) {}

    bool isHostPresent() const override { return present_; }
    bool isNotifierHostPresent() const override { return present_ && notifier_; }
    std::unique_ptr<platform::StatusNotifierItem> makeNotifierItem() override {
        if (!isNotifierHostPresent())
            return nullptr;
        ++itemsMade;
        auto item = std::make_unique<FakeStatusNotifierItem>();
        item_ = item.get();
        return item;
    }

    void setHostPresent(bool present, bool notifier = false) {
        if (present == present_ && notifier == notifier_)
            return;
        present_ = present;
        notifier_ = notifier;
        emit hostPresenceChanged();
    }
    // The item made last, while the app keeps it.
    FakeStatusNotifierItem* item() const { return item_.data(); }
    int itemsMade = 0;

private:
    bool present_;
    bool notifier_ = false;
    QPointer<FakeStatusNotifierItem> item_;
};

}  // namespace velnor::test
