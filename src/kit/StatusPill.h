#pragma once

#include <QWidget>

#include "theme/Color.h"

namespace velnor::ui {

// A small status label: a 6-point dot and a short word beside it, both in the status colour.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    StatusPill(const QString& text, const theme::ColorPair& color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setColor(const theme::ColorPair& color);

    // The caption text style at semibold weight, sized in pixels.
    static QFont pillFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    theme::ColorPair color_;
};

// Builds a status pill: the helper the tile headers call.
StatusPill* statusPill(const QString& text, const theme::ColorPair& color,
                       QWidget* parent = nullptr);

}  // namespace velnor::ui
