/*
 * Carries out desktop requests through D-Bus and Qt: revealing an item asks the file manager and
 * falls back to opening the parent folder, URLs are checked before they reach the opener, and the
 * clipboard is touched only when a GUI application exists. Reveal results come later through the
 * event loop, while the other calls answer at once.
 */
#include "platform/linux/desktop/DesktopServices.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>

namespace velnor::platform {

namespace {

const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString kFileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

}  // namespace

bool openWithDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

DBusFileRevealer::DBusFileRevealer(QDBusConnection bus, DesktopOpener openFolder, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), openFolder_(std::move(openFolder)) {}

void DBusFileRevealer::reveal(const QString& path, std::function<void(RevealResult)> done) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!bus_.isConnected()) {
        // Queued, so `done` never runs inside reveal().
        QMetaObject::invokeMethod(
            this, [this, absolute, done = std::move(done)] { openParent(absolute, done); },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        kFileManagerService, kFileManagerPath, kFileManagerService, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    // No answer within five seconds counts as an error and leads to the parent folder. Watcher and
    // connection both belong to this object, so destroying it drops the answer and `done` is not
    // called.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, absolute, done = std::move(done)](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (w->isError()) {
                    openParent(absolute, done);
                    return;
                }
                if (done)
                    done(RevealResult::shownInFileManager);
            });
}

void DBusFileRevealer::openParent(const QString& path,
                                  const std::function<void(RevealResult)>& done) {
    // The folder that holds the item; the item itself is never opened, even when it is a
    // folder (that would show its contents, not where it is).
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is checked first, so the opener never gets one that does not exist. An empty
    // opener ends as `failed`.
    const bool opened =
        QFileInfo(folder).isDir() && openFolder_ && openFolder_(QUrl::fromLocalFile(folder));
    if (done)
        done(opened ? RevealResult::openedParentFolder : RevealResult::failed);
}

bool DesktopUrlOpener::openUrl(const QUrl& url) {
    // A refused URL and an empty opener both give false, without anything being opened.
    if (!isOpenable(url) || !open_)
        return false;
    return open_(url);
}

bool SystemClipboard::setText(const QString& text) {
    // The cast gives null when there is no application yet or it has no GUI, and the clipboard is
    // then left alone.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || !QGuiApplication::clipboard())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

QString SystemClipboard::text() const {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || !QGuiApplication::clipboard())
        return {};
    return QGuiApplication::clipboard()->text();
}

}  // namespace velnor::platform
