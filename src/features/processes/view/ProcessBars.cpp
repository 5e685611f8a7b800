/*
 * Draws the two strips that accompany the process table: a status line with rolling counts, and a
 * bulk bar with a selection count and action buttons. Each receives plain numbers through a setter
 * and derives its texts from them. The bulk bar acts on nothing itself; it forwards its buttons'
 * clicks as signals for its owner to handle. Colours are resolved against the widget while
 * painting, so a repaint is enough to follow a change of appearance.
 */
#include "features/processes/view/ProcessBars.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>

#include "features/processes/model/ProcessActions.h"
#include "features/processes/model/ProcessCells.h"
#include "kit/ControlAccent.h"
#include "kit/FigureText.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/RollingFigure.h"
#include "kit/TextColors.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::screens {

namespace {

using ui::resolveColor;

QFont labelFont() {
    return ui::hw::font::make(10, QFont::Medium, 0.4);
}

QFont valueFont() {
    return ui::figureFont(ui::hw::font::make(11, QFont::DemiBold));
}

QFont buttonFont() {
    return ui::hw::font::make(11, QFont::Normal);
}

// Antialiasing lets the half-unit line come out as a thin or faint edge instead of being rounded
// to whole pixels. The opacity is divided by 0.85 before it is passed on, so 0.08 goes in as about
// 0.094; BarButton scales its opacities the same way.
void paintTopHairline(const QWidget& widget, QPainter& p, int width, double opacity) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, width, 0.5), resolveColor(widget, tablePrimaryColor(), opacity / 0.85));
    p.restore();
}

}  // namespace

// The bulk bar's count: plain text in the secondary colour of the current appearance, in its
// readable form on the bar.
class BulkCountText final : public QWidget {
public:
    explicit BulkCountText(QWidget* parent) : QWidget(parent) {
        setFont(ui::hw::font::make(12, QFont::Medium));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setText(const QString& text) {
        // An unchanged text returns early, which spares a layout pass and a repaint when the
        // selection is reported again.
        if (text == text_)
            return;
        text_ = text;
        setAccessibleName(text);
        // The size hint depends on the text, so the layout has to be told as well as the widget
        // repainted.
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text_) + 1, fm.height()};
    }
    // A minimum width of zero lets the layout squeeze the text before the buttons; paintEvent()
    // then elides what does not fit.
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(ui::textColor(*this, tableSecondaryColor(), font(), processWindowColor()));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
};

// --- Status line ------------------------------------------------------------------------------

ProcessStatusLine::ProcessStatusLine(const theme::ThemeService& theme, QWidget* parent)
    : QWidget(parent),
      theme_(theme),
      showing_(new ui::RollingText(this, valueFont())),
      active_(new ui::RollingText(this, valueFont())) {
    // Promises Qt that paintEvent() covers every pixel, which its first fillRect() does. Dropping
    // that fill would leave stale content behind the figures.
    setAttribute(Qt::WA_OpaquePaintEvent);
    showing_->setFigure(0, showingText());
    active_->setFigure(0, activeText());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Process counts"));
}

void ProcessStatusLine::setCounts(qsizetype shown, qsizetype total, qsizetype active) {
    if (shown == shown_ && total == total_ && active == activeCount_)
        return;
    // The fields are stored first because showingText() and activeText() read them. Dividing the
    // total by 1e7 keeps it in the fraction for totals below ten million: 12 of 340 becomes
    // 12.000034, so a change in the total alone still changes the figure, while the shown count
    // dominates.
    shown_ = shown;
    total_ = total;
    activeCount_ = active;
    // The figures roll to their new values (by the count shown, then the total).
    showing_->setFigure(double(shown) + double(total) / 1e7, showingText());
    active_->setFigure(double(active), activeText());
    setAccessibleDescription(QStringLiteral("Showing ") + showingText() +
                             QStringLiteral(", Active ") + activeText());
    update();
}

QString ProcessStatusLine::showingText() const {
    return QString::number(shown_) + QStringLiteral(" of ") + QString::number(total_);
}

QString ProcessStatusLine::activeText() const {
    return QString::number(activeCount_);
}

QSize ProcessStatusLine::sizeHint() const {
    const int h = std::max(QFontMetrics(labelFont()).height(), QFontMetrics(valueFont()).height());
    // The inner height is at least 14, the height of the divider, so the line is never lower than
    // 8 + 14 + 8 = 30.
    return {400, 8 + std::max(h, 14) + 8};
}

// Paints the upper-cased label and its value from x and returns the x where the value currently
// ends, so the caller can chain the next element.
qreal ProcessStatusLine::paintStatPair(QPainter& p, qreal x, const QString& label,
                                       const ui::RollingText& value,
                                       const theme::ColorPair& color) const {
    const QFont lf = labelFont();
    const QFontMetricsF lm(lf);
    const QString upper = label.toUpper();
    const qreal lw = lm.horizontalAdvance(upper);
    p.setFont(lf);
    p.setPen(ui::textColor(*this, tableSecondaryColor(), lf, processWindowColor()));
    p.drawText(QRectF(x, 0, lw + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, upper);
    x += lw + 5;
    // The figure eases to its new width, and what follows it with it.
    const qreal vw = value.roll().width(value.progress());
    p.setPen(ui::textColor(*this, color, value.font(), processWindowColor()));
    // Painted into the reserved width rather than the eased one returned below, so the box given
    // to the digits does not depend on the animation's current width.
    value.paint(p, QRectF(x, 0, value.reservedWidth() + 1, height()), Qt::AlignLeft);
    return x + vw;
}

void ProcessStatusLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), resolveColor(*this, processWindowColor()));
    paintTopHairline(*this, p, width(), 0.08);
    qreal x = 16;
    x = paintStatPair(p, x, QStringLiteral("Showing"), *showing_, tablePrimaryColor());
    x += 14;
    // The divider is centred vertically: in a height of 30 it starts at 8. It has 14 free units on
    // either side.
    p.fillRect(QRectF(x, (height() - 14) / 2.0, 1, 14),
               resolveColor(*this, tableSecondaryColor(), 0.4));
    x += 1 + 14;
    paintStatPair(p, x, QStringLiteral("Active"), *active_,
                  theme_.color(QStringLiteral("battery")));
}

// --- Buttons ----------------------------------------------------------------------------------

BarButton::BarButton(const QString& text, std::optional<theme::ColorPair> prominentTint,
                     QWidget* parent)
    : HoverButton(parent), tint_(std::move(prominentTint)) {
    setText(text);
    setAccessibleName(text);
    setFont(buttonFont());
    // The button is reached with Tab, but a click does not take the keyboard focus away from where
    // it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BarButton::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 2 * 10, 22};
}

void BarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fades everything drawn until the opacity is set back to 1 ahead of the focus ring.
    if (!isEnabled())
        p.setOpacity(0.4);
    // Insetting by half a unit keeps the outline's stroke inside the widget, where it would
    // otherwise be clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor text;
    if (tint_) {
        // White text reads on the fill, pressed too.
        p.setPen(Qt::NoPen);
        p.setBrush(ui::fillForWhiteText(resolveColor(*this, *tint_), font(),
                                        ui::fillState(isDown(), false)));
        text = Qt::white;
    } else {
        // Pressed wins over hovered, and hovering counts only while enabled; otherwise the resting
        // 0.07 applies.
        const double fill = isDown() ? 0.16 : isHovered() && isEnabled() ? 0.11 : 0.07;
        p.setPen(QPen(resolveColor(*this, tablePrimaryColor(), 0.12 / 0.85), 0.5));
        p.setBrush(resolveColor(*this, tablePrimaryColor(), fill / 0.85));
        text = resolveColor(*this, tablePrimaryColor());
    }
    p.drawRoundedRect(r, 5, 5);
    p.setFont(font());
    p.setPen(text);
    p.drawText(rect(), Qt::AlignCenter, this->text());
    p.setOpacity(1);
    if (hasFocus())
        ui::paintFocusRing(p, r.adjusted(1, 1, -1, -1), 5, *this, tint_.has_value());
}

// --- Bulk bar ---------------------------------------------------------------------------------

ProcessBulkBar::ProcessBulkBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    count_ = new BulkCountText(this);
    // The stretch of 1 gives the count all spare width, which pushes the fixed-size buttons to the
    // right edge.
    row->addWidget(count_, 1);
    deselect_ = new BarButton(QStringLiteral("Deselect All"), std::nullopt, this);
    quit_ = new BarButton(QStringLiteral("Quit"), std::nullopt, this);
    forceQuit_ = new BarButton(QStringLiteral("Force Quit"), theme::redColor(), this);
    row->addWidget(deselect_);
    row->addWidget(quit_);
    row->addWidget(forceQuit_);
    connect(deselect_, &QAbstractButton::clicked, this, &ProcessBulkBar::deselectAllClicked);
    connect(quit_, &QAbstractButton::clicked, this, &ProcessBulkBar::quitClicked);
    connect(forceQuit_, &QAbstractButton::clicked, this, &ProcessBulkBar::forceQuitClicked);
    // Starts from an empty selection, so both quit buttons are disabled until the owner reports a
    // killable process.
    setSelection(0, false);
}

// Only the two quit buttons depend on anyKillable. Deselect All is left alone, so a selection with
// nothing killable in it can still be cleared.
void ProcessBulkBar::setSelection(qsizetype selected, bool anyKillable) {
    count_->setText(ProcessActions::selectionText(selected));
    quit_->setEnabled(anyKillable);
    forceQuit_->setEnabled(anyKillable);
}

QString ProcessBulkBar::countText() const {
    return count_->text();
}

void ProcessBulkBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), resolveColor(*this, processWindowColor()));
    // Drawn after the background fill, which would otherwise cover it.
    paintTopHairline(*this, p, width(), 0.12);
}

}  // namespace velnor::screens
