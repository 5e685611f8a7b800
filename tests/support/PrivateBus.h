#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

namespace velnor::test {

// A session bus of our own, so a test neither needs nor disturbs the desktop's. `connections`
// are the named connections the test opens; they are closed before the bus goes away.
class PrivateBus {
public:
    explicit PrivateBus(QStringList connections = {}) : connections_(std::move(connections)) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (!process_.waitForStarted(5000))
            return;
        if (!QTest::qWaitFor([this] { return process_.canReadLine(); }, 5000))
            return;
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : connections_)
            QDBusConnection::disconnectFromBus(name);
        process_.kill();
        process_.waitForFinished(5000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }

private:
    QStringList connections_;
    QProcess process_;
    QString address_;
};

}  // namespace velnor::test
