#include "platform/linux/desktop/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/AppIdentity.h"

namespace velnor::platform {

namespace {

constexpr int kCallMs = 2000;
// How long the quit waits for the bus to answer that the name is given up.
constexpr int kReleaseMs = 250;
constexpr qsizetype kLargestLockFile = 4096;

void warn(const QString& line) {
    std::fprintf(stderr, "velnor: %s\n", qUtf8Printable(line));
}

// The object path of org.freedesktop.Application for a bus name: "/" + the name with "." as "/".
QString objectPathFor(const QString& name) {
    QString path = QLatin1Char('/') + name;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

// The lock file holds "<pid> <host>": what the instance tells later launches about itself.
QString readHolderHost(int fd) {
    char buffer[kLargestLockFile];
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0)
        return {};
    const QString text = QString::fromUtf8(buffer, n).trimmed();
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    return space < 0 ? QString() : text.mid(space + 1).trimmed();
}

void writeHolder(int fd) {
    const QByteArray text =
        QByteArray::number(qint64(::getpid())) + ' ' + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) > 0)
        ::fsync(fd);
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, const QDBusConnection& bus,
                               const QString& serviceName, QObject* parent)
    : QObject(parent),
      folder_(folder),
      bus_(bus),
      serviceName_(serviceName.isEmpty() ? appIdentifier() : serviceName) {
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    objectPath_ = objectPathFor(serviceName_);
}

SingleInstance::~SingleInstance() {
    if (ownsName_) {
        bus_.unregisterObject(objectPath_);
        // Given up with a moment's wait, not unregisterService()'s 25 s: a bus that does not
        // answer holds up no quit, and the name goes with the connection at the latest.
        QDBusMessage release = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
        release << serviceName_;
        bus_.call(release, QDBus::Block, kReleaseMs);
    }
    if (lockFd_ >= 0)
        ::close(lockFd_);  // lets go of the lock
}

SingleInstance::Claim SingleInstance::claim() {
    if (lockFd_ >= 0)
        return Claim::claimed;
    QDir().mkpath(folder_);
    const int fd = ::open(QFile::encodeName(lockPath()).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        warn(QStringLiteral("cannot open the instance lock %1 (%2); starting anyway")
                 .arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno))));
        return Claim::claimed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd_ = fd;
        writeHolder(fd);
        ownBusName();
        return Claim::claimed;
    }
    const int error = errno;
    if (error != EWOULDBLOCK) {
        // A file system without locks: two instances are possible, and the history merges.
        warn(QStringLiteral("cannot take the instance lock %1 (%2); starting anyway")
                 .arg(lockPath(), QString::fromLocal8Bit(std::strerror(error))));
        ::close(fd);
        return Claim::claimed;
    }
    holderHost_ = readHolderHost(fd);
    ::close(fd);
    return askOtherToShow() ? Claim::handedOver : Claim::elsewhere;
}

void SingleInstance::ownBusName() {
    if (!bus_.isConnected())
        return;
    if (!bus_.registerObject(objectPath_, this, QDBusConnection::ExportScriptableSlots)) {
        warn(QStringLiteral("cannot offer %1 on the session bus; a second launch cannot bring "
                            "this window forward")
                 .arg(objectPath_));
        return;
    }
    if (!bus_.registerService(serviceName_)) {
        bus_.unregisterObject(objectPath_);
        warn(QStringLiteral("cannot own %1 on the session bus; a second launch cannot bring this "
                            "window forward")
                 .arg(serviceName_));
        return;
    }
    ownsName_ = true;
}

bool SingleInstance::askOtherToShow() {
    if (!bus_.isConnected())
        return false;
    // The instance owns its name a moment after it took the lock: a launch right behind it
    // (a double click) waits for that moment, unless the lock names another machine.
    const bool sameHost = holderHost_.isEmpty() || holderHost_ == QSysInfo::machineHostName();
    QDeadlineTimer deadline(sameHost ? kBusWaitMs : 0);
    QDBusConnectionInterface* names = bus_.interface();
    while (names && !names->isServiceRegistered(serviceName_).value()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName_, objectPath_, QStringLiteral("org.freedesktop.Application"),
        QStringLiteral("Activate"));
    call << QVariantMap();
    // Events go on meanwhile: the instance may be this very thread (as in tests).
    return bus_.call(call, QDBus::BlockWithGui, kCallMs).type() == QDBusMessage::ReplyMessage;
}

void SingleInstance::Activate(const QVariantMap& platformData) {
    Q_UNUSED(platformData);
    emit activationRequested();
}

QString SingleInstance::elsewhereMessage() const {
    if (!holderHost_.isEmpty() && holderHost_ != QSysInfo::machineHostName())
        return QStringLiteral(
                   "Velnor is already open on “%1” with this home folder. Quit it "
                   "there to open Velnor here.")
            .arg(holderHost_);
    return QStringLiteral(
        "Velnor is already open in another session. Quit it there to open Velnor here.");
}

}  // namespace velnor::platform
