#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace velnor::platform {

// One instance per home folder. The first launch holds an flock on "velnor.lock" in the app's
// data folder: it holds across sessions and, on NFSv4 homes, across machines, and the system
// lets go of it with the process however that ends. The instance also owns the app's name on its
// session bus. A later launch that finds the lock held hands its activation to the first over
// the bus when the two share one; otherwise it learns where the first runs (the lock file names
// its host) so it can tell the user, and quits.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    enum class Claim {
        claimed,     // this process is the instance (also when no lock can be taken at all:
                     // running beats refusing to start)
        handedOver,  // the instance runs on this session bus and was asked to show itself
        elsewhere,   // the instance runs in another session or on another machine
    };

    // An empty folder means the app's data folder. `serviceName` is the name owned on the bus
    // (the app's identifier when empty).
    explicit SingleInstance(const QString& folder = {},
                            const QDBusConnection& bus = QDBusConnection::sessionBus(),
                            const QString& serviceName = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();

    QString lockPath() const { return folder_ + QStringLiteral("/velnor.lock"); }
    // The host the running instance named in the lock file; empty when it named none.
    QString holderHost() const { return holderHost_; }
    // The short message for a launch that found the instance elsewhere.
    QString elsewhereMessage() const;

    // How long a launch waits for the instance to appear on the bus after it took the lock.
    static constexpr int kBusWaitMs = 2000;

public slots:
    // org.freedesktop.Application.Activate, called by a later launch.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

signals:
    // A later launch asked this instance to show its window.
    void activationRequested();

private:
    void ownBusName();
    bool askOtherToShow();

    QString folder_;
    QDBusConnection bus_;
    QString serviceName_;
    QString objectPath_;
    int lockFd_ = -1;
    bool ownsName_ = false;
    QString holderHost_;
};

}  // namespace velnor::platform
