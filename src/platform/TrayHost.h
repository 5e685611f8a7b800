#pragma once

#include <QObject>

namespace velnor::platform {

// Whether the desktop runs a host for tray items (a status-notifier host), followed as it comes
// and goes: panels restart, and some desktops start theirs after the applications.
class TrayHostWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayHostWatch() override = default;

    virtual bool isHostPresent() const = 0;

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
