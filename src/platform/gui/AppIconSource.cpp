/*
 * Turns an installed application's icon entry into an image that fits the size asked for.
 * installedAppIcon() finds the application in the index, appIconOrigin() decides between a file
 * and a theme name, and loadAppIcon() reads whichever it was. Theme lookups need the GUI thread
 * and give an empty answer elsewhere.
 */
#include "platform/gui/AppIconSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QThread>

#include "platform/InstalledApps.h"

namespace velnor::platform {

namespace {

// Also false while no application object exists.
bool onGuiThread() {
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Only ever shrinks: at 64 pixels, a 256x128 image becomes 64x32 and a 16x16 one stays as it is.
QImage fitted(const QImage& image, int pixelSize) {
    if (image.isNull())
        return {};
    if (image.width() <= pixelSize && image.height() <= pixelSize)
        return image;
    return image.scaled(pixelSize, pixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage readImageFile(const QString& path, int pixelSize) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= 0 || info.size() > kMaxIconFileBytes)
        return {};
    QImageReader reader(path);
    // The content decides the format, so a file with a misleading suffix can still be read.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    const bool vector = reader.format().startsWith("svg");
    // A vector image is drawn at the size asked for, whatever its nominal size.
    if (!vector && size.isValid() &&
        (size.width() > kMaxIconDimension || size.height() > kMaxIconDimension))
        return {};
    // Has the reader deliver the reduced size itself: 1024x512 at 64 pixels is read as 64x32.
    // Small raster images are left alone, and an image whose size is unknown beforehand is reduced
    // by fitted().
    if (size.isValid() && !size.isEmpty() &&
        (vector || size.width() > pixelSize || size.height() > pixelSize))
        reader.setScaledSize(size.scaled(pixelSize, pixelSize, Qt::KeepAspectRatio));
    return fitted(reader.read(), pixelSize);
}

}  // namespace

// Fills in only names that are empty, so a theme the desktop has chosen stays.
void ensureIconThemeFallback() {
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

AppIconOrigin appIconOrigin(const InstalledApp& app) {
    const QString& icon = app.icon;
    if (icon.isEmpty())
        return {};
    if (QDir::isAbsolutePath(icon))
        return {AppIconOrigin::Kind::file, icon};
    if (icon.contains(QLatin1Char('/')))
        return {};
    QString name = icon;
    for (const char* suffix : {".png", ".svg", ".xpm"})
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
            // Each suffix is four characters long. "Editor.PNG" becomes "Editor", while ".png"
            // alone becomes empty and is rejected below.
            name.chop(4);
            break;
        }
    if (name.isEmpty() || !onGuiThread())
        return {};
    ensureIconThemeFallback();
    if (!QIcon::hasThemeIcon(name))
        return {};
    return {AppIconOrigin::Kind::theme, name};
}

QImage loadAppIcon(const AppIconOrigin& origin, int pixelSize) {
    if (pixelSize <= 0)
        return {};
    switch (origin.kind) {
        case AppIconOrigin::Kind::none:
            return {};
        case AppIconOrigin::Kind::file:
            return readImageFile(origin.value, pixelSize);
        case AppIconOrigin::Kind::theme: {
            if (!onGuiThread())
                return {};
            const QIcon icon = QIcon::fromTheme(origin.value);
            if (icon.isNull())
                return {};
            // On a high-density screen the pixmap can hold more pixels than asked for, so it is
            // brought back to pixelSize.
            return fitted(icon.pixmap(QSize(pixelSize, pixelSize)).toImage(), pixelSize);
        }
    }
    return {};
}

std::optional<QImage> installedAppIcon(const InstalledApps& apps, const QString& executablePath,
                                       const std::optional<QString>& sandboxAppID, int pixelSize) {
    // Off the GUI thread the answer is absent rather than null, even for an icon that is a plain
    // file.
    if (!apps.isReady() || !onGuiThread())
        return std::nullopt;
    const InstalledApp* app = apps.index().applicationFor(executablePath, sandboxAppID);
    if (!app)
        return QImage();
    return loadAppIcon(appIconOrigin(*app), pixelSize);
}

}  // namespace velnor::platform
