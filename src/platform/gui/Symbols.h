#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QString>

class QPainter;

namespace velnor::platform {

// The one table of symbols: every symbol name the screens use maps to a glyph of the bundled
// Material Icons font. Names that arrive as data (from other devices) only ever go through
// here; an unknown name draws a neutral fallback glyph.
class Symbols {
public:
    // The glyph for a name; the fallback glyph when the name is unknown.
    static QChar glyph(const QString& name);
    static bool isKnown(const QString& name);
    // The symbol font at a pixel size (loaded from the resource on first use).
    static QFont font(qreal pixelSize);
    // Draws the symbol centred in `rect`, sized to fit its smaller side.
    static void paint(QPainter& painter, const QRectF& rect, const QString& name,
                      const QColor& color);
    // The symbol as a 16-point menu or button icon, drawn at twice the pixels for sharp screens.
    static QIcon icon(const QString& name, const QColor& color);
    // Whether the bundled font could be loaded (false only in a broken build).
    static bool fontLoaded();
};

}  // namespace velnor::platform
