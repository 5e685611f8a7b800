/*
 * Lays out and paints one row per health factor, with text that shrinks before it is cut.
 * healthFactorsSection() matches the number of row widgets to the factors and hands each row its
 * factor and tone; the row stores them and repaints on a change. Painting shares out the width
 * between value and name, using fittedTextWidth() to measure and drawFittedText() to draw. Both
 * scale the font by the same rule, so a change to one has to be made in the other.
 */
#include "features/insights/view/HealthFactorsCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

namespace {

constexpr double kIconColumn = 18;
constexpr double kGap = 10;
constexpr double kBarHeight = 4;
constexpr double kLineGap = 3;

QFont labelFont() {
    return insightsFont(12, QFont::Medium);
}
QFont valueFont() {
    return figureFont(insightsFont(11, QFont::DemiBold));
}

QFont scaledFont(const QFont& font, double scale) {
    QFont f = font;
    // Rounding down keeps the font from coming out larger than the scale asks: 11 * 0.75 = 8.25
    // gives 8. The font must have its size set in pixels, since pixelSize() is -1 for one set in
    // points.
    f.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    return f;
}

double lineHeight() {
    return std::max(QFontMetricsF(labelFont()).height(), QFontMetricsF(valueFont()).height());
}

}  // namespace

double fittedTextWidth(const QString& text, const QFont& font, double available, double minScale) {
    const double natural = figureTextWidth(text, font);
    if (natural <= available)
        return natural;
    // A text 100 wide with 80 available gets a scale of 0.8. At 200 wide the scale would be 0.4,
    // so a `minScale` of 0.75 holds instead and the result is capped at the 80 available.
    const double scale = std::max(minScale, available / std::max(1.0, natural));
    return std::min(available, figureTextWidth(text, scaledFont(font, scale)));
}

void drawFittedText(QPainter& p, const QRectF& rect, const QString& text, QFont font,
                    double minScale, Qt::Alignment alignment) {
    const double natural = figureTextWidth(text, font);
    if (natural > rect.width())
        font = scaledFont(font, std::max(minScale, rect.width() / std::max(1.0, natural)));
    // The painter needs the scaled font before drawing, and the eliding measures with the same
    // one; text that fits by now is left whole.
    p.setFont(font);
    drawFigureText(p, rect, alignment | Qt::AlignVCenter,
                   elideFigureText(text, font, rect.width()));
}

// --- HealthFactorRow -----------------------------------------------------------------------------

HealthFactorRow::HealthFactorRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Text line, gap and bar make up the fixed height, rounded up so that none is cut: a line of
    // 15 gives 15 + 3 + 4 = 22. Both size hints return this height.
    setFixedHeight(int(std::ceil(lineHeight() + kLineGap + kBarHeight)));
}

void HealthFactorRow::setFactor(const screens::HealthFactor& factor, const theme::ColorPair& tone) {
    if (factor_ == factor && tone_ == tone)
        return;
    factor_ = factor;
    tone_ = tone;
    setAccessibleName(factor.label + QStringLiteral(": ") + factor.valueLabel);
    update();
}

QSize HealthFactorRow::sizeHint() const {
    return QSize(240, height());
}

QSize HealthFactorRow::minimumSizeHint() const {
    return QSize(int(kIconColumn + kGap + 40), height());
}

QRectF HealthFactorRow::trackRect() const {
    // The bar starts at 18 + 10 = 28, in line with the texts above it, and lies on the bottom
    // edge. A row 240 wide has a track of 212.
    const double x = kIconColumn + kGap;
    return QRectF(x, height() - kBarHeight, std::max(0.0, width() - x), kBarHeight);
}

QRectF HealthFactorRow::fillRect() const {
    const QRectF track = trackRect();
    return QRectF(track.left(), track.top(),
                  screens::factorFillWidth(track.width(), factor_.fraction), kBarHeight);
}

void HealthFactorRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor tone = resolveColor(*this, tone_);
    // The symbol, centred on the whole row.
    const double icon = 12;
    platform::Symbols::paint(p, QRectF((kIconColumn - icon) / 2, (height() - icon) / 2, icon, icon),
                             factor_.icon, tone);

    const QRectF track = trackRect();
    const double line = lineHeight();
    const double x = track.left();
    const double room = track.width();
    // The value keeps its width first; the name takes what is left after the 8-point gap.
    const double valueWidth =
        std::min(fittedTextWidth(factor_.valueLabel, valueFont(), room / 2, 0.75),
                 figureTextWidth(factor_.valueLabel, valueFont())) +
        1;
    // The value gets at most half the room plus 1 of slack. With a room of 212 a long value takes
    // 106 + 1 = 107, which leaves the name 212 - 107 - 8 = 97; a short value leaves it more.
    const double labelRoom = std::max(0.0, room - valueWidth - 8);
    p.setPen(resolveColor(*this, primaryLabelColor()));
    drawFittedText(p, QRectF(x, 0, labelRoom, line), factor_.label, labelFont(), 0.75,
                   Qt::AlignLeft);
    p.setPen(textColor(*this, tone_, valueFont()));
    drawFittedText(p, QRectF(x + room - valueWidth, 0, valueWidth, line), factor_.valueLabel,
                   valueFont(), 0.75, Qt::AlignRight);

    QPainterPath trackPath;
    trackPath.addRoundedRect(track, kBarHeight / 2, kBarHeight / 2);
    p.fillPath(trackPath, resolveColor(*this, primaryLabelColor(), 0.06));
    const QRectF fill = fillRect();
    QPainterPath fillPath;
    // A fill narrower than the bar's height gets a horizontal radius of half its own width, so a
    // width of 2 is rounded by 1 and the corners do not overlap.
    fillPath.addRoundedRect(fill, std::min(kBarHeight, fill.width()) / 2, kBarHeight / 2);
    p.fillPath(fillPath, tone);
}

// --- HealthFactorsCard ---------------------------------------------------------------------------

HealthFactorsCard::HealthFactorsCard(QWidget* parent) : InsightsCard(14, 14, 10, parent) {
    auto* heading =
        new WrappingText({}, insightsFont(13, QFont::DemiBold), primaryLabelColor(), this);
    heading->setText(QStringLiteral("Health Factors"));
    heading->setMaxLines(1);
    body()->addWidget(heading);
    rowsBox_ = new QWidget(this);
    auto* rows = new QVBoxLayout(rowsBox_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    body()->addWidget(rowsBox_);
    body()->addStretch(1);
    setAccessibleName(QStringLiteral("Health Factors"));
}

void HealthFactorsCard::healthFactorsSection(const std::vector<screens::HealthFactor>& factors,
                                             const theme::ThemeService& theme) {
    // One row widget per factor; the Battery row comes and goes with the health reading.
    while (rows_.size() > factors.size()) {
        // Deleting the widget also takes it out of its parent and the layout. Pointers obtained
        // earlier through rows() are invalid for the rows removed here.
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < factors.size()) {
        auto* row = new HealthFactorRow(rowsBox_);
        rowsBox_->layout()->addWidget(row);
        // A child created after its parent is already on screen starts hidden, so it is shown
        // explicitly.
        row->show();
        rows_.push_back(row);
    }
    // Both lists have the same length by now. Rows are reused by position, so a row may take on a
    // different factor than before.
    for (size_t i = 0; i < factors.size(); ++i)
        rows_[i]->setFactor(factors[i], screens::toneColor(factors[i].tone, theme));
}

}  // namespace velnor::ui
