#pragma once

#include <QDBusConnection>
#include <QObject>

#include "platform/DesktopServices.h"

namespace velnor::platform {

// Opens a local folder or a web page through the desktop (QDesktopServices). Returns false when
// nothing took it.
using DesktopOpener = std::function<bool(const QUrl& url)>;
bool openWithDesktop(const QUrl& url);

// Reveals through org.freedesktop.FileManager1 ShowItems on the session bus (asynchronously).
// When no file manager provides it, or it answers with an error, the item's parent folder is
// opened instead.
class DBusFileRevealer final : public QObject, public FileRevealer {
    Q_OBJECT
public:
    explicit DBusFileRevealer(QDBusConnection bus = QDBusConnection::sessionBus(),
                              DesktopOpener openFolder = openWithDesktop,
                              QObject* parent = nullptr);

    void reveal(const QString& path, std::function<void(RevealResult)> done = {}) override;

private:
    void openParent(const QString& path, const std::function<void(RevealResult)>& done);

    QDBusConnection bus_;
    DesktopOpener openFolder_;
};

// Opens https pages with the desktop's browser.
class DesktopUrlOpener final : public UrlOpener {
public:
    explicit DesktopUrlOpener(DesktopOpener open = openWithDesktop) : open_(std::move(open)) {}
    bool openUrl(const QUrl& url) override;

private:
    DesktopOpener open_;
};

// The application's clipboard (QGuiApplication::clipboard).
class SystemClipboard final : public Clipboard {
public:
    bool setText(const QString& text) override;
    QString text() const override;
};

}  // namespace velnor::platform
