/*
 * Draws named symbols as characters of an icon font. A name becomes a character through table(),
 * font() supplies the font at a whole pixel size, and paint() centres the character in a
 * rectangle; icon() does the same on a small pixmap. The bundled font is registered once, on first
 * use. The GUI thread keeps the fonts it has made and drawn with, while other threads get a fresh
 * font for each request and leave those unlocked caches alone.
 */
#include "platform/gui/Symbols.h"

#include <QPixmap>

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QThread>

namespace velnor::platform {

namespace {

// Returned for a name the table lacks, so an unknown symbol still shows a mark; isKnown() tells
// the two cases apart.
constexpr char16_t kFallback = 0xE8FD;  // help_outline

// Built on the first call and only read afterwards, so threads can share it. Several names may
// give one character ("cpu" and "cpu.fill" are both 0xE322), so a character cannot be turned back
// into its name. Values are single UTF-16 units, so a code point above 0xFFFF does not fit.
const QHash<QString, char16_t>& table() {
    static const QHash<QString, char16_t> map = {
        {"square.grid.2x2.fill", 0xE9B0},
        {"square.grid.2x2", 0xE9B0},
        {"cpu", 0xE322},
        {"cpu.fill", 0xE322},
        {"memorychip", 0xE30D},
        {"memorychip.fill", 0xE30D},
        {"gauge.with.dots.needle.bottom.50percent", 0xE01B},
        {"internaldrive", 0xE1DB},
        {"internaldrive.fill", 0xE1DB},
        {"wifi", 0xE63E},
        {"wifi.slash", 0xE648},
        {"network", 0xE80B},
        {"battery.100", 0xE1A4},
        {"battery.75", 0xEBD4},
        {"battery.50", 0xEBE0},
        {"battery.25", 0xEBDC},
        {"battery.0", 0xEBDC},
        {"battery.100.bolt", 0xE1A3},
        {"display", 0xEF5B},
        {"desktopcomputer", 0xE30C},
        {"laptopcomputer", 0xE31E},
        {"macbook", 0xE31E},
        {"macmini", 0xE333},
        {"macpro.gen3", 0xE30C},
        {"macstudio", 0xE333},
        {"server.rack", 0xE875},
        {"brain.head.profile", 0xEA4A},
        {"brain", 0xEA4A},
        {"bolt.fill", 0xEA0B},
        {"bolt", 0xEA0B},
        {"list.bullet.rectangle", 0xE0EE},
        {"list.bullet", 0xE896},
        {"info.circle", 0xE88F},
        {"info.circle.fill", 0xE88E},
        {"sparkles", 0xE65F},
        {"dot.radiowaves.left.and.right", 0xE51E},
        {"gearshape", 0xE8B8},
        {"gearshape.fill", 0xE8B8},
        {"line.3.horizontal", 0xE5D2},
        {"thermometer", 0xE1FF},
        {"thermometer.medium", 0xE1FF},
        {"flame", 0xEA4B},
        {"flame.fill", 0xEA4B},
        {"exclamationmark.triangle", 0xE002},
        {"exclamationmark.triangle.fill", 0xE002},
        {"exclamationmark.octagon.fill", 0xE000},
        {"checkmark.circle", 0xE86C},
        {"checkmark.circle.fill", 0xE86C},
        {"checkmark", 0xE5CA},
        {"xmark", 0xE5CD},
        {"xmark.circle.fill", 0xE5C9},
        {"plus", 0xE145},
        {"minus", 0xE15B},
        {"arrow.down", 0xE5DB},
        {"arrow.up", 0xE5D8},
        {"arrow.down.circle", 0xF181},
        {"arrow.up.circle", 0xF182},
        {"arrow.clockwise", 0xE5D5},
        {"arrow.triangle.2.circlepath", 0xE863},
        {"chevron.right", 0xE5CC},
        {"chevron.left", 0xE5CB},
        {"chevron.down", 0xE5CF},
        {"chevron.up", 0xE5CE},
        {"magnifyingglass", 0xE8B6},
        {"trash", 0xE872},
        {"folder", 0xE2C7},
        {"doc", 0xE873},
        {"clock", 0xE8B5},
        {"moon.fill", 0xEF44},
        {"sun.max.fill", 0xE518},
        {"chart.line.uptrend.xyaxis", 0xE6E1},
        {"chart.bar", 0xE26B},
        {"heart.text.square", 0xE87D},
        {"heart.text.square.fill", 0xE87D},
        {"antenna.radiowaves.left.and.right", 0xE8BF},
        {"waveform.path.ecg", 0xE922},
        {"cable.connector", 0xE1E0},
        // The tray: the mark's fallback and the panel's footer.
        {"waveform", 0xE1B8},
        {"macwindow", 0xE89E},
        {"power", 0xE8AC},
        {"powerplug", 0xE63C},
        {"person.crop.circle", 0xE853},
        {"icloud", 0xE2BD},
        {"lock", 0xE897},
        // Dashboard editing: toolbar, add grid, tile controls, width and style menus.
        {"ellipsis.circle", 0xEF64},
        {"plus.circle", 0xE148},
        {"plus.circle.fill", 0xE147},
        {"minus.circle.fill", 0xE15C},
        {"chevron.up.chevron.down", 0xE5D7},
        {"square.and.arrow.up", 0xE6B8},
        {"square.and.arrow.down", 0xE2C4},
        {"arrow.counterclockwise", 0xF053},
        {"rectangle.split.3x1.fill", 0xE8F3},
        {"rectangle.split.2x1.fill", 0xE949},
        {"rectangle.fill", 0xEB54},
        {"rectangle.split.2x1", 0xE949},
        {"circle.dotted", 0xE836},
        {"chart.bar.xaxis", 0xE26B},
        {"textformat.123", 0xEB8D},
        {"tablecells", 0xE265},
        {"square.grid.3x3.fill", 0xE5C3},
        {"speedometer", 0xE9E4},
        {"chart.pie.fill", 0xE6C4},
        {"powerplug.fill", 0xE63C},
        // The hardware pages.
        {"list.bullet.clipboard", 0xE85D},
        {"leaf.fill", 0xEA35},
        {"faceid", 0xE87C},
        {"camera.fill", 0xE412},
        {"iphone", 0xE325},
        {"ipad", 0xE331},
        // The insights screen.
        {"play.fill", 0xE037},
        {"calendar", 0xE935},
        {"calendar.badge.clock", 0xEB7B},
        {"person.fill.checkmark", 0xE174},
        {"power.circle.fill", 0xE8AC},
        {"battery.100percent.bolt", 0xE1A3},
        {"sparkle.magnifyingglass", 0xF02F},
        // The processes screen.
        {"number", 0xE9EF},
        {"circle.grid.3x3", 0xE5C3},
        {"tray.and.arrow.down", 0xE168},
        {"tray.and.arrow.up", 0xEF5F},
        {"slider.horizontal.3", 0xE429},
        {"app.fill", 0xE069},
        // The detail screens.
        {"exclamationmark.circle.fill", 0xE000},
        {"arrow.right.circle.fill", 0xEAAA},
        {"lock.fill", 0xE897},
        // The settings screen.
        {"person.crop.circle.fill", 0xE853},
        {"paintpalette.fill", 0xE40A},
        {"menubar.rectangle", 0xE051},
        {"arrow.down.app", 0xE884},
        {"arrow.down.app.fill", 0xE884},
        {"checkmark.seal.fill", 0xE8E8},
        {"arrow.down.circle.fill", 0xF181},
        {"arrow.triangle.2.circlepath.icloud", 0xE627},
        // The welcome.
        {"arrow.right", 0xE5C8},
        {"lock.shield.fill", 0xE32A},
        {"arrow.triangle.2.circlepath.icloud.fill", 0xEB5A},
        {"person.fill", 0xE7FD},
        // The storage analyser and the disk screen.
        {"trash.circle.fill", 0xE16C},
        {"folder.fill", 0xE2C7},
        {"folder.badge.minus", 0xEB34},
        {"film", 0xE02C},
        {"music.note", 0xE405},
        {"photo", 0xE410},
        {"archivebox", 0xE149},
        {"shippingbox", 0xE1A1},
        {"doc.richtext", 0xEF42},
        {"hammer", 0xE869},
        // The remote monitor: its cards, the device list and the symbols other devices send.
        {"network.slash", 0xF1CA},
        {"person.badge.shield.checkmark", 0xE8E8},
        {"minus.circle", 0xE15D},
        {"wrench.adjustable", 0xE869},
        {"icloud.fill", 0xE627},
        {"macbook.and.iphone", 0xE1B1},
        {"applewatch", 0xE334},
        {"doc.text.magnifyingglass", 0xE880},
        {"externaldrive.fill", 0xE623},
        // The remote device page's graphics tile: grouped rectangles.
        {"rectangle.3.group", 0xE871},
    };
    return map;
}

// Empty until loadFont() has succeeded. It is written only inside that function's one-time
// initialiser, so call loadFont() before reading it; that also makes the write visible to other
// threads.
QString& fontFamily() {
    static QString family;
    return family;
}

bool loadFont() {
    // A static initialiser runs once even when several threads arrive together, and its outcome
    // sticks: after a failure, later calls return false without trying again.
    static const bool loaded = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        if (id < 0)
            return false;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            return false;
        // The family name comes from the font itself, so replacing the font file needs no matching
        // change here.
        fontFamily() = families.first();
        return true;
    }();
    return loaded;
}

// Qt's font cache lets go of a font's engine, on a timer, once no font that has loaded it lives:
// a symbol painted in a font made afresh for each paint would be loaded again after every
// sweep. The GUI thread keeps each symbol font it has drawn with (a few sizes, each as the
// painters resolve it), so repainting a symbol loads nothing.
bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Nothing reads these fonts back; being in the set is what matters, since each copy shares its
// font data and so keeps the loaded engine referenced. The set grows with the number of distinct
// fonts, not with the number of paints.
QSet<QFont>& drawnFonts() {
    static QSet<QFont> fonts;
    return fonts;
}

// One font for each whole pixel size, kept until the process ends. There is no lock, so it must be
// used on the GUI thread only.
QHash<int, QFont>& madeFonts() {
    static QHash<int, QFont> fonts;
    return fonts;
}

QFont makeFont(int pixelSize) {
    // Without the bundled font, this asks for a family of that name installed on the system.
    QFont f(fontFamily().isEmpty() ? QStringLiteral("Material Icons") : fontFamily());
    // The size must be above zero; font() sees to that before calling.
    f.setPixelSize(pixelSize);
    // Keeps Qt from taking a character this font lacks from some other font, which could show an
    // unrelated sign.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

}  // namespace

QChar Symbols::glyph(const QString& name) {
    return QChar(table().value(name, kFallback));
}

bool Symbols::isKnown(const QString& name) {
    return table().contains(name);
}

bool Symbols::fontLoaded() {
    return loadFont();
}

QFont Symbols::font(qreal pixelSize) {
    loadFont();
    // Rounding lets close sizes share one cached font: 15.6 and 16.2 both give 16. A size such as
    // 0.3 rounds to 0 and is raised to 1.
    const int px = std::max(1, qRound(pixelSize));
    // Leaves before the cache is touched, which is what keeps madeFonts() on one thread.
    if (!onGuiThread())
        return makeFont(px);
    auto made = madeFonts().constFind(px);
    if (made == madeFonts().constEnd()) {
        // Takes the iterator that insert() returns, because the one from the failed search points
        // at the end.
        made = madeFonts().insert(px, makeFont(px));
        // Loaded here, so that the copies handed out share a font that holds its engine.
        QFontMetricsF(*made).height();
    }
    // The copy shares its data with the cached font until someone changes it, so a caller can
    // alter its own copy without affecting the cache.
    return *made;
}

// The shorter side sets the font size: in a 24x16 rectangle the symbol is drawn at 16 pixels and
// centred. The painter's own font and pen are back in place on return.
void Symbols::paint(QPainter& painter, const QRectF& rect, const QString& name,
                    const QColor& color) {
    painter.save();
    painter.setFont(font(std::min(rect.width(), rect.height())));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, QString(glyph(name)));
    // The font as the painter resolved it against the widget's, loaded by the drawing.
    if (onGuiThread() && !drawnFonts().contains(painter.font()))
        drawnFonts().insert(painter.font());
    // Must come after the font has been recorded, since from here painter.font() is the caller's
    // font again.
    painter.restore();
}

// The colour is painted into the pixmap, so a change of colour needs a new icon.
QIcon Symbols::icon(const QString& name, const QColor& color) {
    QPixmap pixmap(32, 32);
    // 32 pixels at a ratio of 2 make a 16x16 drawing area, which the rectangle below fills
    // exactly. Changing one of these numbers means changing the others.
    pixmap.setDevicePixelRatio(2);
    // A new pixmap starts with undefined content, which would otherwise show around the symbol.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, QRectF(0, 0, 16, 16), name, color);
    return QIcon(pixmap);
}

}  // namespace velnor::platform
