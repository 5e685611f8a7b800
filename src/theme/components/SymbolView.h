#pragma once

#include <QWidget>

#include "theme/Color.h"

namespace velnor::ui {

// One symbol of the symbol table in a colour pair at an opacity, drawn centred in a square of the
// given size (or in a wider frame, see setFrameWidth). Takes no pointer input.
class SymbolView final : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, double size, const theme::ColorPair& color, double opacity = 1,
               QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    const theme::ColorPair& color() const { return color_; }
    void setSymbol(const QString& name);
    void setColor(const theme::ColorPair& color, double opacity = 1);
    // A frame wider than the symbol, the symbol centred in it (rows whose texts line up).
    void setFrameWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double size_;
    theme::ColorPair color_;
    double opacity_;
};

}  // namespace velnor::ui
