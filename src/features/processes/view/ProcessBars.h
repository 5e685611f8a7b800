#pragma once

#include <QWidget>
#include <optional>

#include "kit/HoverButton.h"
#include "theme/Color.h"

namespace velnor::theme {
class ThemeService;
}
namespace velnor::ui {
class RollingText;
}

namespace velnor::screens {

class BulkCountText;

// The status line under the rows: "SHOWING" shown " of " total, a divider, "ACTIVE" and the
// active count in the battery colour, at the leading edge over a hairline.
class ProcessStatusLine : public QWidget {
    Q_OBJECT
public:
    explicit ProcessStatusLine(const theme::ThemeService& theme, QWidget* parent = nullptr);

    void setCounts(qsizetype shown, qsizetype total, qsizetype active);
    QString showingText() const;  // "12 of 340"
    QString activeText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One label and value pair from x; returns the x after it.
    qreal paintStatPair(QPainter& p, qreal x, const QString& label, const ui::RollingText& value,
                        const theme::ColorPair& color) const;

    const theme::ThemeService& theme_;
    qsizetype shown_ = 0, total_ = 0, activeCount_ = 0;
    // The two figures, rolling to each new count.
    ui::RollingText* showing_;
    ui::RollingText* active_;
};

// A small rounded button of the bulk bar: bordered, or prominent in a tint.
class BarButton : public ui::HoverButton {
public:
    BarButton(const QString& text, std::optional<theme::ColorPair> prominentTint,
              QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<theme::ColorPair> tint_;
};

// The bar shown while processes are selected: "N processes selected", then "Deselect All",
// "Quit" and the red "Force Quit"; the last two are disabled while none of the selection may be
// quit.
class ProcessBulkBar : public QWidget {
    Q_OBJECT
public:
    explicit ProcessBulkBar(QWidget* parent = nullptr);

    void setSelection(qsizetype selected, bool anyKillable);
    QString countText() const;

    BarButton* deselectButton() const { return deselect_; }
    BarButton* quitButton() const { return quit_; }
    BarButton* forceQuitButton() const { return forceQuit_; }

signals:
    void deselectAllClicked();
    void quitClicked();
    void forceQuitClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BulkCountText* count_ = nullptr;
    BarButton* deselect_ = nullptr;
    BarButton* quit_ = nullptr;
    BarButton* forceQuit_ = nullptr;
};

}  // namespace velnor::screens
