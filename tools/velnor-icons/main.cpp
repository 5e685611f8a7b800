// Draws the app icon from the logo's waveform: a scalable SVG and PNGs for the hicolor theme,
// and the tray's mark as a symbolic icon.
//
//   velnor-icons <output folder>
//
// writes <folder>/scalable/apps/<id>.svg, <folder>/<n>x<n>/apps/<id>.png for every size and
// <folder>/scalable/apps/<id>-symbolic.svg.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdio>

#include "features/tray/view/LiveMenuBarLogo.h"
#include "kit/AppIcon.h"
#include "platform/AppIdentity.h"

// Takes one drawing of the icon as SVG bytes, writes it out unchanged and then renders the same
// bytes at each size, so the PNGs match the scalable file. The steps run in order and stop at the
// first failure, leaving files already written in place. The exit code is 2 for a wrong argument
// count, 1 for a failed write or parse, and 0 otherwise.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: velnor-icons <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString id = velnor::platform::appIdentifier();
    const QByteArray svg = velnor::ui::appIconSvg();

    // QSaveFile replaces the target only on commit, so a failed or short write leaves an existing
    // file as it was.
    auto write = [](const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.commit()) {
            std::fprintf(stderr, "velnor-icons: cannot write %s\n", qPrintable(path));
            return false;
        }
        return true;
    };
    if (!write(out + QStringLiteral("/scalable/apps/") + id + QStringLiteral(".svg"), svg))
        return 1;
    const QString symbolic = velnor::ui::LiveMenuBarLogo::iconName();
    if (!write(out + QStringLiteral("/scalable/apps/") + symbolic + QStringLiteral(".svg"),
               velnor::ui::LiveMenuBarLogo::symbolicSvg()))
        return 1;
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "velnor-icons: the icon drawing does not parse\n");
        return 1;
    }
    for (int side : velnor::ui::kAppIconSizes) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it must be cleared before drawing.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Without a target rectangle the drawing is scaled to fill the whole image.
        renderer.render(&p);
        p.end();
        // arg() replaces both %1 markers, so a side of 48 gives "/48x48/apps/".
        const QString path =
            out + QStringLiteral("/%1x%1/apps/").arg(side) + id + QStringLiteral(".png");
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "velnor-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
