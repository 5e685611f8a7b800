/*
 * Builds and lays out the snapshot block of the screen: a header over a grid of cards for the top
 * processes by CPU and by memory, the battery's cycle wear and the time since the last reboot.
 * Data enters through SnapshotSection::setContent, which hands rows, figures and tints to the
 * cards and then places them. The section has no layout of its own; place() holds the grid
 * arithmetic both for measuring a height and for setting geometry, so the two agree. Whether the
 * battery card takes part is read from its hidden flag. Card sizes are reckoned by visible edges,
 * and the shadow margins are added back when a card's widget gets its geometry.
 */
#include "features/insights/view/SnapshotSection.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "features/insights/view/HealthFactorsCard.h"
#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "platform/gui/Symbols.h"
#include "theme/Formatters.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

namespace {

// Text styles of the cards.
QFont headlineFont() {
    return insightsFont(13, QFont::DemiBold);
}
QFont captionFont(QFont::Weight weight = QFont::Normal) {
    return insightsFont(11, weight);
}
QFont caption2Font(QFont::Weight weight = QFont::Normal) {
    return insightsFont(10, weight);
}
QFont bigFigureFont() {
    return figureFont(insightsFont(30, QFont::Bold, true));
}
QFont trailingFigureFont() {
    return figureFont(insightsFont(12, QFont::DemiBold));
}
// A row's value: caption 2, semibold, in figures.
QFont rowValueFont() {
    return figureFont(caption2Font(QFont::DemiBold));
}
QFont trailingCaptionFont() {
    QFont f = insightsFont(9, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return f;
}

// The gap between dot and name, between name and bar, and between bar and value. resizeEvent() and
// paintEvent() both use it, so the painted text and the bar widget line up.
constexpr double kRowSpacing = 9;
constexpr double kDot = 6;

// Fills a pill whose radius is half the shorter side: a 4-point-high track gets radius 2, while a
// fill just 2 points wide gets radius 1. An empty rectangle paints nothing, so a zero share leaves
// the bare track.
void paintCapsule(QPainter& p, const QRectF& r, const QColor& color) {
    if (r.width() <= 0 || r.height() <= 0)
        return;
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, color);
}

// The room a SoftTile keeps around its visible card for the shadow; other widgets have none.
QMargins marginsOf(const QWidget* w) {
    return qobject_cast<const SoftTile*>(w) ? SoftTile::shadowMargins() : QMargins();
}

// The visible height of a card `visibleWidth` wide.
int visibleCardHeight(const QWidget* w, int visibleWidth) {
    const QMargins m = marginsOf(w);
    // heightForWidth() expects the whole widget's width, so the side margins go on before asking
    // and the top and bottom ones come off the answer. With margins of 10 all round, a card 200
    // wide is asked at 220 and an answer of 150 yields 130.
    int h = w->hasHeightForWidth() ? w->heightForWidth(visibleWidth + m.left() + m.right()) : -1;
    // A negative height means that the widget has no width-dependent height, and its size hint
    // stands in.
    if (h < 0)
        h = w->sizeHint().height();
    h = std::max(h, w->minimumSizeHint().height());
    return std::max(0, h - m.top() - m.bottom());
}

WrappingText* placeholderText(QWidget* parent) {
    auto* text = new WrappingText({}, captionFont(), secondaryLabelColor(), parent);
    text->setText(QStringLiteral("Sampling processes…"));
    text->setAlignment(Qt::AlignHCenter);
    return text;
}

}  // namespace

// --- SectionHeader -------------------------------------------------------------------------------

SectionHeader::SectionHeader(const QString& symbol, const QString& title, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    symbol_ = symbolGlyph(symbol, 11, secondaryLabelColor(), this);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    title_ = new WrappingText({}, headlineFont(), primaryLabelColor(), this);
    title_->setMaxLines(1);
    title_->setText(title);
    // The title takes the spare width, which keeps the symbol at the leading edge.
    row->addWidget(title_, 1, Qt::AlignVCenter);
    setAccessibleName(title);
}

// Recolours the symbol alone; the title keeps the primary label colour.
void SectionHeader::setTint(const theme::ColorPair& tint) {
    symbol_->setColor(tint);
}

// --- ShareBar ------------------------------------------------------------------------------------

ShareBar::ShareBar(int width, QWidget* parent) : QWidget(parent) {
    setFixedSize(width, 4);
}

// Stores the share and repaints on a real change. A NaN never equals itself, so without the isnan
// test such a share would repaint at every refresh.
void ShareBar::setShare(double fraction, const theme::ColorPair& tint) {
    // Compared as written so that a fraction that is not a number stays put.
    if ((fraction_ == fraction || (std::isnan(fraction_) && std::isnan(fraction))) && tint_ == tint)
        return;
    fraction_ = fraction;
    tint_ = tint;
    update();
}

QRectF ShareBar::fillRect() const {
    return QRectF(0, 0, screens::shareFillWidth(width(), fraction_), height());
}

void ShareBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The faint track goes first over the full width, and the fill covers its leading part.
    paintCapsule(p, QRectF(rect()), resolveColor(*this, primaryLabelColor(), 0.06));
    paintCapsule(p, fillRect(), resolveColor(*this, tint_));
}

// --- SnapshotProcessRowView ----------------------------------------------------------------------

SnapshotProcessRowView::SnapshotProcessRowView(Kind kind, QWidget* parent)
    : QWidget(parent), kind_(kind) {
    bar_ = new ShareBar(kind == Kind::cpu ? 60 : 56, this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The row is as high as the taller of the name's and the value's font, rounded up to a whole
    // point so that neither is clipped.
    const double line = std::max(QFontMetricsF(captionFont(QFont::Medium)).height(),
                                 QFontMetricsF(caption2Font(QFont::DemiBold)).height());
    setFixedHeight(int(std::ceil(line)));
}

// The value column has a fixed width per kind, so the bars of stacked rows line up however long
// the values are. Memory rows give the value more room and the bar slightly less.
int SnapshotProcessRowView::valueWidth() const {
    return kind_ == Kind::cpu ? 40 : 56;
}

// Updates the row and repaints it when something other than the share has changed. The bar is a
// child widget that does its own comparison and repaint, so it is set before the early return.
void SnapshotProcessRowView::setRow(const screens::SnapshotProcessRow& row,
                                    const theme::ColorPair& tint) {
    bar_->setShare(row.fraction, tint);
    if (row_.pid == row.pid && row_.name == row.name && row_.value == row.value &&
        row_.ownedByCurrentUser == row.ownedByCurrentUser && tint_ == tint) {
        // The row itself paints nothing from the fraction, so it is stored without a repaint.
        row_.fraction = row.fraction;
        return;
    }
    row_ = row;
    tint_ = tint;
    setAccessibleName(row.name + QStringLiteral(": ") + row.value);
    update();
}

// A process of another user gets a grey dot, and dotOpacity() makes it fainter too; the bar and
// the value keep the tint either way.
theme::ColorPair SnapshotProcessRowView::dotColor() const {
    return row_.ownedByCurrentUser ? tint_ : secondaryLabelColor();
}

double SnapshotProcessRowView::dotOpacity() const {
    return row_.ownedByCurrentUser ? 0.85 : 0.3;
}

QSize SnapshotProcessRowView::sizeHint() const {
    return QSize(240, height());
}

void SnapshotProcessRowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Works back from the trailing edge: value column, gap, bar. A CPU row 300 wide puts the bar
    // at 300 - 40 - 9 - 60 = 191.
    const int x = width() - valueWidth() - int(kRowSpacing) - bar_->width();
    bar_->move(x, (height() - bar_->height()) / 2);
}

void SnapshotProcessRowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double h = height();
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(*this, dotColor(), dotOpacity()));
    p.drawEllipse(QRectF(0, (h - kDot) / 2, kDot, kDot));

    // Name, then at least 6 points of room (and the spacing on both sides) before the bar.
    const double nameX = kDot + kRowSpacing;
    // With the bar at 191, the name may run from 15 to 191 - 9 - 6 - 9 = 167, which is 152 points,
    // before it is elided.
    const double nameRight = bar_->x() - kRowSpacing - 6 - kRowSpacing;
    const QFont name = captionFont(QFont::Medium);
    p.setFont(name);
    p.setPen(resolveColor(*this, primaryLabelColor()));
    // In a very narrow row the bar can lie left of the name's start, and the width is then held at
    // zero rather than going negative.
    const double nameWidth = std::max(0.0, nameRight - nameX);
    p.drawText(QRectF(nameX, 0, nameWidth, h),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(name).elidedText(row_.name, Qt::ElideRight, nameWidth));

    p.setPen(textColor(*this, tint_, caption2Font(QFont::DemiBold)));
    const QRectF value(width() - valueWidth(), 0, valueWidth(), h);
    if (kind_ == Kind::cpu) {
        drawFittedText(p, value, row_.value, rowValueFont(), 0.65, Qt::AlignRight);
    } else {
        // Never shrunk nor cut: a longer size runs to the left.
        p.setFont(rowValueFont());
        drawFigureText(p, value, Qt::AlignRight | Qt::AlignVCenter, row_.value);
    }
}

// --- Cards ---------------------------------------------------------------------------------------

SnapshotCard::SnapshotCard(QWidget* parent) : InsightsCard(14, 14, 10, parent) {}

// Creates either the plain title or the header with a symbol, depending on the kind. title() and
// setRows() tell the two apart by which pointer is set.
ProcessSnapshotCard::ProcessSnapshotCard(Kind kind, QWidget* parent)
    : SnapshotCard(parent), kind_(kind) {
    if (kind == Kind::cpu) {
        plainTitle_ = new WrappingText({}, headlineFont(), primaryLabelColor(), this);
        plainTitle_->setMaxLines(1);
        plainTitle_->setText(QStringLiteral("Most Active Apps"));
        body()->addWidget(plainTitle_);
    } else {
        header_ = new SectionHeader(QStringLiteral("memorychip.fill"),
                                    QStringLiteral("Memory Hogs"), this);
        body()->addWidget(header_);
    }
    rowsBox_ = new QWidget(this);
    auto* rows = new QVBoxLayout(rowsBox_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kind == Kind::cpu ? 8 : 7);
    // The row widgets are made once, hidden, and reused at every update, so a refresh creates and
    // deletes no widgets.
    for (size_t i = 0; i < screens::kSnapshotProcessRows; ++i) {
        auto* row = new SnapshotProcessRowView(kind, rowsBox_);
        rows->addWidget(row);
        row->hide();
        rows_.push_back(row);
    }
    body()->addWidget(rowsBox_);

    placeholder_ = new QWidget(this);
    auto* room = new QVBoxLayout(placeholder_);
    room->setContentsMargins(0, 16, 0, 16);
    room->addWidget(placeholderText(placeholder_));
    body()->addWidget(placeholder_);
    // Takes up spare height, so the caption stays at the bottom when the card is made taller than
    // its content.
    body()->addStretch(1);

    caption_ = new WrappingText({}, caption2Font(), tertiaryLabelColor(), this);
    caption_->setText(kind == Kind::cpu ? QStringLiteral("Snapshot — top by current CPU share")
                                        : QStringLiteral("Snapshot — top by resident memory"));
    body()->addWidget(caption_);
    setAccessibleName(title());
    // Starts the card in its empty state with the placeholder showing. This has to come after the
    // rows, their box and the placeholder exist, since setRows() touches them all.
    setRows({}, secondaryLabelColor());
}

QString ProcessSnapshotCard::title() const {
    return plainTitle_ ? plainTitle_->text() : header_->title();
}

// Fills the first row widgets in the given order and hides the rest; entries beyond the number of
// widgets are ignored. Given three entries, the first three widgets show. An empty list swaps the
// whole box for the placeholder.
void ProcessSnapshotCard::setRows(const std::vector<screens::SnapshotProcessRow>& rows,
                                  const theme::ColorPair& tint) {
    if (header_)
        header_->setTint(tint);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const bool shown = i < rows.size();
        if (shown)
            rows_[i]->setRow(rows[i], tint);
        rows_[i]->setVisible(shown);
    }
    rowsBox_->setVisible(!rows.empty());
    placeholder_->setVisible(rows.empty());
}

// Tests isHidden() rather than isVisible(), so the answer depends on what setRows() chose and not
// on whether the card's window is on screen.
std::vector<SnapshotProcessRowView*> ProcessSnapshotCard::shownRows() const {
    std::vector<SnapshotProcessRowView*> out;
    for (SnapshotProcessRowView* row : rows_)
        if (!row->isHidden())
            out.push_back(row);
    if (rowsBox_->isHidden())
        out.clear();
    return out;
}

bool ProcessSnapshotCard::isPlaceholderShown() const {
    return !placeholder_->isHidden();
}

// --- FigureRow -----------------------------------------------------------------------------------

FigureRow::FigureRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(rowHeight(false));
}

// Replaces the figures and captions drawn from the leading edge. The preferred width is summed
// from the parts, so the layout is told as well as the painter.
void FigureRow::setParts(const std::vector<Part>& parts, const theme::ColorPair& tint) {
    if (parts_ == parts && tint_ == tint)
        return;
    parts_ = parts;
    tint_ = tint;
    setAccessibleName(texts().join(QLatin1Char(' ')));
    updateGeometry();
    update();
}

// Sets the small figure at the trailing end and the caption below it. An empty figure removes
// both, even if a caption is passed, and returns the row to its lower height.
void FigureRow::setTrailing(const QString& figure, const QString& caption) {
    if (trailing_ == figure && trailingCaption_ == caption)
        return;
    trailing_ = figure;
    trailingCaption_ = caption;
    setFixedHeight(rowHeight(!figure.isEmpty()));
    update();
}

// Measures from the shared baseline. If the big font has ascent 28 and descent 7, the plain row is
// 35 high; a trailing figure with descent 3 and a caption 11 high make it 28 + 3 + 11 = 42.
int FigureRow::rowHeight(bool trailing) {
    const QFontMetricsF big(bigFigureFont());
    double h = big.ascent() + big.descent();
    // The trailing figure sits on the row's baseline with its caption under it.
    if (trailing)
        h = std::max(h, big.ascent() + QFontMetricsF(trailingFigureFont()).descent() +
                            QFontMetricsF(trailingCaptionFont()).height());
    return int(std::ceil(h));
}

QStringList FigureRow::texts() const {
    QStringList out;
    for (const Part& part : parts_)
        out.append(part.text);
    return out;
}

QSize FigureRow::sizeHint() const {
    double w = 0;
    // The 6 points after a part match the step in paintEvent(); change both together or the hint
    // no longer fits what is drawn.
    for (const Part& part : parts_)
        w += figureTextWidth(part.text, partFont(part)) + 6;
    return QSize(int(std::ceil(w)), height());
}

QFont FigureRow::partFont(const Part& part) {
    if (part.big)
        return bigFigureFont();
    return part.figures ? figureFont(captionFont()) : captionFont();
}

// Zero width lets a column become narrower than the figures instead of being forced wide by a long
// one.
QSize FigureRow::minimumSizeHint() const {
    return QSize(0, height());
}

void FigureRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Big figures and small captions share the big font's baseline, whichever parts the row holds,
    // so the text does not move up or down when the parts change.
    const double baseline = QFontMetricsF(bigFigureFont()).ascent();
    double x = 0;
    for (const Part& part : parts_) {
        const QFont font = partFont(part);
        p.setFont(font);
        p.setPen(textColor(*this, part.big ? tint_ : secondaryLabelColor(), font));
        drawFigureText(p, QPointF(x, baseline), part.text);
        x += figureTextWidth(part.text, font) + 6;
    }
    if (trailing_.isEmpty())
        return;
    // The figure on the row's baseline, its caption under it, both flush with the end.
    const QFont figure = trailingFigureFont();
    p.setFont(figure);
    p.setPen(textColor(*this, tint_, figure));
    const QFontMetricsF fm(figure);
    drawFigureText(p, QPointF(width() - figureTextWidth(trailing_, figure), baseline), trailing_);
    const QFont small = trailingCaptionFont();
    const QFontMetricsF sm(small);
    p.setFont(small);
    p.setPen(textColor(*this, tertiaryLabelColor(), small));
    // The caption's baseline lies below the figure's by the figure's descent plus the caption's
    // ascent, so the two lines touch without overlapping. rowHeight() reserves the same distance.
    p.drawText(QPointF(width() - sm.horizontalAdvance(trailingCaption_),
                       baseline + fm.descent() + sm.ascent()),
               trailingCaption_);
}

// --- CycleBar ------------------------------------------------------------------------------------

CycleBar::CycleBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Takes the wear that setBattery() also derives the tint from, so the bar's length and its colour
// tell the same story.
void CycleBar::setWear(double wear, const theme::ColorPair& tint) {
    if (wear_ == wear && tint_ == tint)
        return;
    wear_ = wear;
    tint_ = tint;
    update();
}

QRectF CycleBar::fillRect() const {
    return QRectF(0, 0, screens::cycleFillWidth(width(), wear_), height());
}

void CycleBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCapsule(p, QRectF(rect()), resolveColor(*this, primaryLabelColor(), 0.06));
    paintCapsule(p, fillRect(), resolveColor(*this, tint_));
}

BatteryLifecycleCard::BatteryLifecycleCard(QWidget* parent) : SnapshotCard(parent) {
    header_ = new SectionHeader(QStringLiteral("battery.100percent.bolt"),
                                QStringLiteral("Battery Lifecycle"), this);
    body()->addWidget(header_);
    count_ = new FigureRow(this);
    body()->addWidget(count_);
    bar_ = new CycleBar(this);
    body()->addWidget(bar_);
    narrative_ = new WrappingText({}, captionFont(), secondaryLabelColor(), this);
    body()->addWidget(narrative_);
    body()->addStretch(1);
    setAccessibleName(QStringLiteral("Battery Lifecycle"));
}

// The cycle count decides the wear, and the wear decides one tint for the header, the count and
// the bar. The health only fills the trailing figure; without it that figure is empty and the row
// drops it.
void BatteryLifecycleCard::setBattery(long long cycles, std::optional<double> health,
                                      const theme::ThemeService& theme) {
    const double wear = screens::cycleWear(cycles);
    tint_ = screens::toneColor(screens::cycleTint(wear), theme);
    header_->setTint(tint_);
    count_->setParts({{QString::number(cycles), true},
                      {QStringLiteral("of ") + QString::number(screens::designCycleCount) +
                           QStringLiteral(" cycles"),
                       false}},
                     tint_);
    count_->setTrailing(health ? theme::formatPercent(*health, 0) : QString(),
                        QStringLiteral("health"));
    bar_->setWear(wear, tint_);
    narrative_->setText(screens::cycleNarrative(cycles, screens::designCycleCount));
}

SystemContinuityCard::SystemContinuityCard(QWidget* parent) : SnapshotCard(parent) {
    header_ = new SectionHeader(QStringLiteral("power.circle.fill"),
                                QStringLiteral("System Continuity"), this);
    body()->addWidget(header_);
    value_ = new FigureRow(this);
    body()->addWidget(value_);
    auto* since = new WrappingText({}, captionFont(), secondaryLabelColor(), this);
    since->setText(QStringLiteral("since last reboot"));
    body()->addWidget(since);
    advice_ = new WrappingText({}, captionFont(), secondaryLabelColor(), this);
    body()->addWidget(advice_);
    body()->addStretch(1);
    device_ = new WrappingText({}, caption2Font(), tertiaryLabelColor(), this);
    device_->setMaxLines(2);
    body()->addWidget(device_);
    // Hidden until setUptime() brings a line that is not empty, so it takes no room before then.
    device_->hide();
    setAccessibleName(QStringLiteral("System Continuity"));
}

// The tint and the advice depend on the days alone; the hours affect only the displayed value.
void SystemContinuityCard::setUptime(screens::UptimeParts uptime, const QString& deviceLine,
                                     const theme::ThemeService& theme) {
    tint_ = screens::toneColor(screens::uptimeTint(uptime.days), theme);
    header_->setTint(tint_);
    const screens::UptimeValue v = screens::uptimeValue(uptime.days, uptime.hours);
    // The number is drawn big and the unit as a caption. The optional suffix is a caption too, but
    // in the figure font, which is what its third field asks for.
    std::vector<FigureRow::Part> parts{{v.number, true}, {v.unit, false}};
    if (!v.suffix.isEmpty())
        parts.push_back({v.suffix, false, true});
    value_->setParts(parts, tint_);
    advice_->setText(screens::uptimeAdvice(uptime.days));
    device_->setText(deviceLine);
    device_->setVisible(!deviceLine.isEmpty());
}

// Goes by the label's hidden flag, so it is empty before the first update as well as after an
// empty line.
QString SystemContinuityCard::deviceLine() const {
    return device_->isHidden() ? QString() : device_->text();
}

// --- SnapshotSection -----------------------------------------------------------------------------

SnapshotSection::SnapshotSection(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Lets a parent layout ask for the height at a given width, which it needs because the number
    // of columns, and so of rows, changes with the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Reserves the shadows' room inside the section. Child widgets are clipped to their parent, so
    // without it the shadows of the outer cards would be cut off.
    setContentsMargins(SoftTile::shadowMargins());
    setAccessibleName(QStringLiteral("Snapshot"));

    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    headerSymbol_ =
        symbolGlyph(QStringLiteral("sparkle.magnifyingglass"), 11, secondaryLabelColor(), header_);
    row->addWidget(headerSymbol_, 0, Qt::AlignVCenter);
    auto* title = new WrappingText({}, headlineFont(), primaryLabelColor(), header_);
    title->setMaxLines(1);
    title->setText(QStringLiteral("Snapshot"));
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* note = new WrappingText({}, caption2Font(), tertiaryLabelColor(), header_);
    note->setMaxLines(1);
    note->setText(QStringLiteral("Current snapshot"));
    row->addWidget(note, 0, Qt::AlignVCenter);

    mostActive_ = new ProcessSnapshotCard(ProcessSnapshotCard::Kind::cpu, this);
    memoryHogs_ = new ProcessSnapshotCard(ProcessSnapshotCard::Kind::memory, this);
    battery_ = new BatteryLifecycleCard(this);
    // The hidden flag also records that there is no battery to show: snapshotCards() reads it to
    // decide whether the card gets a place in the grid.
    battery_->hide();
    continuity_ = new SystemContinuityCard(this);
}

// Passes new data to the cards and lays them out again. The battery card is filled only when there
// is a cycle count; otherwise it keeps its old content and is hidden.
void SnapshotSection::setContent(const SnapshotContent& content, const theme::ThemeService& theme) {
    headerSymbol_->setColor(theme.accent());
    mostActive_->setRows(content.mostActive, theme.color(QStringLiteral("cpu")));
    memoryHogs_->setRows(content.memoryHogs, theme.color(QStringLiteral("memory")));
    const bool hasBattery = content.cycleCount.has_value();
    if (hasBattery)
        battery_->setBattery(*content.cycleCount, content.batteryHealth, theme);
    continuity_->setUptime(content.uptime, content.deviceLine, theme);
    // The two flags are equal exactly when the card's state is out of date: hidden though there is
    // a battery, or shown though there is none. Only then does the number of cards change, and
    // with it the section's height.
    if (battery_->isHidden() == hasBattery) {
        battery_->setVisible(hasBattery);
        updateGeometry();
    }
    // Runs even if the same cards stay, since new texts or rows can change their heights.
    arrange();
}

// Sets the least visible height of a card, shadows not counted; no value lifts the limit.
void SnapshotSection::setCardMinHeight(std::optional<double> height) {
    if (minHeight_ == height)
        return;
    minHeight_ = height;
    updateGeometry();
    arrange();
}

// The cards in grid order, leading to trailing and then down. place() and arrange() match cards to
// rectangles by index, so both must take their list from here.
std::vector<SnapshotCard*> SnapshotSection::snapshotCards() const {
    std::vector<SnapshotCard*> cards{mostActive_, memoryHogs_};
    if (!battery_->isHidden())
        cards.push_back(battery_);
    cards.push_back(continuity_);
    return cards;
}

// n columns need n minimum widths and n - 1 gaps. Adding one gap to both sides gives n * (minimum
// + gap) <= width + gap, hence the division, which rounds down. A width too small for one column
// still gets one.
int SnapshotSection::columnCount(int width) {
    return std::max(1, (width + kGridSpacing) / (kMinColumnWidth + kGridSpacing));
}

// The visible card rectangles in the section's coordinates. Asking for them also sets the header's
// geometry, because place() does so whenever it is given a list.
std::vector<QRect> SnapshotSection::cardRects() const {
    std::vector<QRect> rects;
    place(width(), &rects);
    return rects;
}

// Walks the header and the rows of cards from top to bottom and returns the full height, margins
// included. With a null `rects` it only measures and moves nothing; otherwise it also positions
// the header and appends one visible rectangle per card.
int SnapshotSection::place(int width, std::vector<QRect>* rects) const {
    const QMargins m = contentsMargins();
    const int inner = std::max(0, width - m.left() - m.right());
    int y = m.top();
    const int headerHeight = header_->sizeHint().height();
    if (rects)
        header_->setGeometry(m.left(), y, inner, headerHeight);
    y += headerHeight + 10;

    const std::vector<SnapshotCard*> cards = snapshotCards();
    const int columns = columnCount(inner);
    const double columnWidth =
        std::max(0.0, double(inner - kGridSpacing * (columns - 1)) / columns);
    // A last row that is not full keeps the column width and starts at the leading edge: four
    // cards in three columns make rows of three and one.
    for (size_t start = 0; start < cards.size(); start += size_t(columns)) {
        const size_t end = std::min(cards.size(), start + size_t(columns));
        std::vector<int> heights;
        int rowHeight = 0;
        for (size_t i = start; i < end; ++i) {
            // Both edges are rounded from the exact position, so rounding errors do not add up
            // across the row. With a gap of 12 and an inner width of 213, two columns are 100.5
            // wide and land at 0 to 101 and 113 to 213.
            const int x0 = int(std::round(double(i - start) * (columnWidth + kGridSpacing)));
            const int x1 =
                int(std::round(double(i - start) * (columnWidth + kGridSpacing) + columnWidth));
            int h = visibleCardHeight(cards[i], x1 - x0);
            if (minHeight_)
                h = std::max(h, int(std::ceil(*minHeight_)));
            heights.push_back(h);
            rowHeight = std::max(rowHeight, h);
        }
        if (rects) {
            for (size_t i = start; i < end; ++i) {
                const int x0 = int(std::round(double(i - start) * (columnWidth + kGridSpacing)));
                const int x1 =
                    int(std::round(double(i - start) * (columnWidth + kGridSpacing) + columnWidth));
                // Cards keep their own height instead of stretching to the row's: one 200 high in
                // a row of 240 sits 20 lower.
                const int h = heights[i - start];
                // Centred in the row.
                rects->push_back(QRect(m.left() + x0, y + (rowHeight - h) / 2, x1 - x0, h));
            }
        }
        y += rowHeight;
        // The gap goes between rows, not after the last one, which is followed directly by the
        // bottom margin.
        if (end < cards.size())
            y += kGridSpacing;
    }
    return y + m.bottom();
}

int SnapshotSection::heightForWidth(int width) const {
    return place(width, nullptr);
}

QSize SnapshotSection::sizeHint() const {
    // Before the first layout the width may be tiny, and measuring at it would give a tall single
    // column; 600 is the least width the hint assumes.
    const int w = std::max(width(), 600);
    return QSize(w, heightForWidth(w));
}

// Moves the header and the cards to where place() puts them at the current width. Call it after
// anything that changes a card's height or the set of shown cards.
void SnapshotSection::arrange() {
    std::vector<QRect> rects;
    place(width(), &rects);
    const std::vector<SnapshotCard*> cards = snapshotCards();
    // The rectangles are visible edges, so each widget is enlarged by its shadow margins;
    // neighbouring widgets may overlap there while their visible cards stay apart.
    for (size_t i = 0; i < cards.size() && i < rects.size(); ++i)
        cards[i]->setGeometry(rects[i].marginsAdded(SoftTile::shadowMargins()));
}

void SnapshotSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

}  // namespace velnor::ui
