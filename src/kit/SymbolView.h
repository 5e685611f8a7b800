#pragma once

#include <QBrush>
#include <QWidget>
#include <functional>

#include "kit/Spring.h"
#include "theme/Color.h"

class QPainter;

namespace velnor::ui {

// The replace effect of a symbol: quick, without overshoot; the outgoing symbol shrinks to half
// its size and fades while the new one grows in from half its size.
inline constexpr SpringParams kSymbolReplaceSpring{0.3, 1.0};
inline constexpr double kSymbolReplaceScale = 0.5;

// Draws symbol `to` replacing symbol `from` in `box` at `progress` of the replace effect (0:
// `from` alone, 1: `to` alone), both centred in the box, in `color`.
void paintReplacingSymbol(QPainter& painter, const QRectF& box, const QString& from,
                          const QString& to, double progress, const QColor& color);

// One symbol of the symbol table, drawn centred in a square of the given size (or in a larger
// frame, see setFrameWidth and setFrame). Its colour is a colour pair at an opacity, or one
// worked out at each paint (setColorSource), or a brush (setBrushSource). It can be turned about
// its centre, and a new symbol can replace the old one with a short spring. Takes no pointer
// input.
class SymbolView final : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, double size, const theme::ColorPair& color, double opacity = 1,
               QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    const theme::ColorPair& color() const { return color_; }
    // Changes the symbol. Animated, the old symbol shrinks and fades away while the new one grows
    // in (at once under reduce motion or while the view is off screen).
    void setSymbol(const QString& name, bool animated = false);
    void setColor(const theme::ColorPair& color, double opacity = 1);
    // A colour worked out at each paint (one that follows the theme), in place of the pair.
    void setColorSource(std::function<QColor()> source);
    // A brush for the symbol's box, made at each paint, in place of any colour.
    void setBrushSource(std::function<QBrush(const QRectF& box)> source);
    // A frame wider than the symbol, the symbol centred in it (rows whose texts line up).
    void setFrameWidth(int width);
    // A fixed frame of any size, the symbol centred in it.
    void setFrame(QSize frame);
    // Turns the symbol by `degrees` about its centre.
    void setRotation(double degrees);
    double rotation() const { return rotation_; }

    // The spring of the replace effect (tests step it through time).
    SpringAnimation* replaceAnimation() const { return replace_; }
    bool isReplacing() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGlyph(QPainter& painter, const QString& name, double scale, double opacity) const;

    QString name_;
    QString previous_;
    double size_;
    theme::ColorPair color_;
    double opacity_;
    std::function<QColor()> colorSource_;
    std::function<QBrush(const QRectF&)> brushSource_;
    double rotation_ = 0;
    double progress_ = 1;
    SpringAnimation* replace_ = nullptr;
};

}  // namespace velnor::ui
