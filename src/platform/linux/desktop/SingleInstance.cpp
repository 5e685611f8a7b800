#include "platform/linux/desktop/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cstdio>

namespace velnor::platform {

namespace {

constexpr QByteArrayView kShowRequest = "show\n";
constexpr int kConnectMs = 2000;

void warn(const QString& line) {
    std::fprintf(stderr, "velnor: %s\n", qUtf8Printable(line));
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder) {
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
    if (lock_ && lock_->isLocked())
        return true;
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(lockPath());
    // The lock is held for the life of the app: it never goes stale by age, only when the
    // process that took it is gone.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        listen();
        return true;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        warn(QStringLiteral("cannot take the instance lock %1; starting anyway").arg(lockPath()));
        return true;
    }
    if (!askOtherToShow())
        warn(
            QStringLiteral("Velnor is already running but did not answer on %1").arg(socketPath()));
    return false;
}

void SingleInstance::listen() {
    // A socket left by an instance that crashed would make listening fail.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        warn(QStringLiteral("cannot listen on %1 (%2); a second launch cannot bring this window "
                            "forward")
                 .arg(socketPath(), server_->errorString()));
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray request = socket->read(64);
                if (request.startsWith(kShowRequest.toByteArray()))
                    emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::askOtherToShow() {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(kShowRequest.data(), kShowRequest.size());
    const bool sent = socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
    return sent;
}

}  // namespace velnor::platform
