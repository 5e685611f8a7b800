#pragma once

#include <signal.h>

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

    // Stops the daemon where it is, and lets it go on: meanwhile the bus takes what is written to
    // it as far as its sockets hold, and answers nothing.
    void pause() { signalDaemon(SIGSTOP); }
    void resume() { signalDaemon(SIGCONT); }

private:
    void signalDaemon(int signal) {
        if (process_.state() == QProcess::Running && process_.processId() > 0)
            ::kill(pid_t(process_.processId()), signal);
    }

    QStringList connections_;
    QProcess process_;
    QString address_;
};

}  // namespace velnor::test
