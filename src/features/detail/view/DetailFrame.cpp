/*
 * Builds the shared parts of the detail screens and drives the screen that carries them. Free
 * functions assemble cards, hero gauges and process rows from kit widgets and return structs of
 * pointers, which a screen keeps in order to write new figures into widgets built once.
 * DetailScreen places the cards in one column or, below the top cards, in two, and arranges them
 * again when its scroll area is resized or the process list changes. Its card refreshes hold back
 * work for cards that are off screen, and its lease on the monitor is held only while the screen
 * is on screen.
 */
#include "features/detail/view/DetailFrame.h"

#include "features/detail/view/InsightSection.h"
#include "kit/CardStackLayout.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "engine/SystemMonitor.h"
#include "kit/CapsuleText.h"
#include "kit/Environment.h"
#include "kit/FigureText.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/MiniBar.h"
#include "kit/OnScreen.h"
#include "kit/ScreenBar.h"
#include "kit/Sparkline.h"
#include "kit/Spring.h"
#include "kit/SymbolView.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/ThemeService.h"

namespace velnor::ui::detail {

// ---- Text styles and colours -----------------------------------------------------------------

namespace font {
QFont caption(QFont::Weight weight) {
    return tilefont::make(tilefont::kCaption, weight, true);
}
QFont caption2(QFont::Weight weight) {
    return tilefont::make(tilefont::kCaption2, weight, true);
}
QFont subheadline(QFont::Weight weight) {
    return tilefont::make(13, weight);
}
QFont system(double px, QFont::Weight weight) {
    return tilefont::make(px, weight, true);
}
QFont cardTitle() {
    QFont f = caption2(QFont::DemiBold);
    // Absolute spacing adds 0.8 pixels between letters whatever the font size; percentage spacing
    // would scale with the glyphs instead.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}
}  // namespace font

// ---- Card ------------------------------------------------------------------------------------

DetailCard::DetailCard(int spacing, QWidget* parent) : DetailCard(spacing, 16, 16, parent) {}

// Content goes into column_, nested in an outer layout, so the spacing between content widgets
// stays separate from the inset around them.
DetailCard::DetailCard(int spacing, int inset, double radius, QWidget* parent)
    : SoftTile(radius, parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(inset, inset, inset, inset);
    outer->setSpacing(0);
    column_ = new QVBoxLayout;
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
    outer->addLayout(column_);
    // When a neighbour makes the card taller than its content, this stretch takes the spare
    // height, so the content stays at the top.
    outer->addStretch(1);
}

// Content joins the inner column, ahead of the closing stretch. The fill is lent again after every
// addition, once the new widget is in the card.
void DetailCard::addContent(QWidget* content) {
    column_->addWidget(content);
    lendCardFill(*this);
}

// The stretch after the title pushes an optional trailing widget to the right edge. With a null
// trailing widget the row simply ends in the stretch.
CardHeader::CardHeader(const QString& symbol, const QString& title, const ColorPair& color,
                       QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    symbol_ = new SymbolView(symbol, tilefont::kCaption, color, 0.85);
    title_ = new TileText(title.toUpper(), font::cardTitle(), secondaryLabelColor());
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void CardHeader::setColor(const ColorPair& color) {
    // Repeats the 0.85 opacity the constructor gives the symbol; change the two together or the
    // symbol shifts in strength at the first recolouring.
    symbol_->setColor(color, 0.85);
}

void CardHeader::setHeroHeight() {
    // A fixed height keeps the content below in place whatever height the trailing badge asks for.
    setFixedHeight(22);
}

// Returns the label's text, which the constructor upper-cased: a header built with "Load" answers
// "LOAD", so compare against the upper-case form.
QString CardHeader::title() const {
    return title_->text();
}

// ---- Capsule badge ---------------------------------------------------------------------------

CapsuleBadge::CapsuleBadge(const QFont& font, double padX, double padY, double fillOpacity,
                           QWidget* parent)
    : QWidget(parent), font_(font), padX_(padX), padY_(padY), fillOpacity_(fillOpacity) {
    // With a fixed policy a layout gives the badge exactly its size hint, which is why set() must
    // announce a hint that changed.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Returns early when nothing changed. A new colour alone costs a repaint; a new text costs a
// layout pass only if it also changes the rounded size.
void CapsuleBadge::set(const QString& text, const ColorPair& color) {
    if (text == text_ && color == color_)
        return;
    if (text != text_) {
        // Measured before text_ is overwritten, because sizeHint() reads text_.
        const QSize before = sizeHint();
        text_ = text;
        // Figures change every pass; only a new size re-lays the screen out.
        if (sizeHint() != before)
            updateGeometry();
    }
    color_ = color;
    update();
}

// Rounds up so the text never loses a fraction of a pixel: an advance of 30.2 with 8 of padding on
// either side gives 46.2, hence a width of 47.
QSize CapsuleBadge::sizeHint() const {
    const QFontMetricsF fm(font_);
    return QSize(int(std::ceil(fm.horizontalAdvance(text_) + 2 * padX_)),
                 int(std::ceil(fm.height() + 2 * padY_)));
}

void CapsuleBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintTintedCapsule(p, *this, QRectF(rect()), color_, fillOpacity_, font_, text_);
}

// ---- Wrapping text ---------------------------------------------------------------------------

WrappingText* detailText(const QString& text, const QFont& font, const ColorPair& color,
                         int maxLines, QWidget* parent) {
    auto* label = new WrappingText(text, font, color, parent);
    label->setOverflow(WrappingText::Overflow::clip);
    label->setMaxLines(maxLines);
    label->setWidthCap(420);
    label->setMinimumTextWidth(40);
    return label;
}

// ---- Usage hero -------------------------------------------------------------------------------

KeySquare::KeySquare(double size, double radius, QWidget* parent)
    : QWidget(parent), radius_(radius) {
    // Fractions are cut off here, so a size of 7.9 gives a square of 7 pixels.
    setFixedSize(int(size), int(size));
}

void KeySquare::setColor(const ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void KeySquare::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(*this, color_));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

// Const because only the widgets behind the pointers change. The percentage, the badge and the row
// bars are left alone, so a caller that recolours the hero sets those itself.
void UsageHero::setColor(const ColorPair& color) const {
    card->setAccent(color);
    header->setColor(color);
    sparkline->setColor(color);
}

// makeRing must return a widget that is a child of the gauge it is handed, is not null and has no
// layout yet: the ring is positioned by hand inside the gauge and then receives the layout that
// centres the two texts.
HeroGauge buildHeroGauge(const std::function<QWidget*(QWidget* gauge)>& makeRing,
                         const ColorPair& percentColor, const QString& caption) {
    HeroGauge g;
    g.gauge = new QWidget;
    g.gauge->setFixedSize(130, 130);
    // The ring lies on the card's fill, which the card lends it: a frame of its arc repaints the
    // ring alone. The texts lie on the ring, drawn over its arc; on the card beside it they would
    // paint the fill across the arc.
    QWidget* ring = makeRing(g.gauge);
    ring->setGeometry(0, 0, 130, 130);
    auto* centre = vbox(ring, 2);
    // Equal stretches above and below the two labels keep them vertically centred in the ring.
    centre->addStretch(1);
    g.percent = label({}, font::system(30, QFont::Bold), percentColor);
    g.percent->setAlignment(Qt::AlignHCenter);
    centre->addWidget(g.percent);
    g.caption = label(caption, font::caption2(QFont::Medium), secondaryLabelColor());
    g.caption->setAlignment(Qt::AlignHCenter);
    centre->addWidget(g.caption);
    centre->addStretch(1);
    return g;
}

// Stacks header, gauge row and sparkline in a new card. The card has no parent yet, so the caller
// must place it, and the figures start out empty until the caller fills them through the returned
// pointers.
UsageHero buildUsageHero(const UsageHeroLook& look,
                         const std::function<QWidget*(QWidget* gauge)>& makeRing) {
    UsageHero hero;
    hero.card = new HeroCard(look.color);
    hero.badge = new CapsuleBadge(font::caption2(QFont::DemiBold), 8, 3, look.badgeFill);
    hero.header = new CardHeader(look.symbol, look.title, look.color, hero.badge);
    hero.header->setHeroHeight();
    hero.card->addContent(hero.header);

    hero.gaugeRow = new QWidget;
    hero.gaugeRow->setMinimumHeight(140);
    auto* rowLayout = hbox(hero.gaugeRow, 24);
    const HeroGauge gauge = buildHeroGauge(makeRing, look.percentColor, look.caption);
    hero.percent = gauge.percent;
    rowLayout->addWidget(gauge.gauge, 0, Qt::AlignTop);

    auto* rows = vbox(nullptr, 14);
    for (const QString& name : look.rowLabels) {
        // Value-initialised so that key stays null in a hero without keys; code that recolours
        // keys has to allow for that.
        UsageHeroRow v{};
        v.box = new QWidget;
        auto* col = vbox(v.box, 3);
        // A key sits 5 points from its label.
        auto* line = hbox(look.keyed ? 0 : 6);
        if (look.keyed) {
            v.key = new KeySquare(7, 2);
            line->addWidget(v.key, 0, Qt::AlignVCenter);
            line->addSpacing(5);
        }
        v.label = label(name, font::caption(QFont::Medium), secondaryLabelColor());
        v.value = label({}, font::caption(QFont::DemiBold), primaryLabelColor());
        v.value->setAlignment(Qt::AlignRight);
        // The value takes just the width of its own text, and the stretch before it absorbs the
        // rest, which keeps it on the right edge.
        v.value->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(v.label);
        line->addStretch(1);
        line->addWidget(v.value);
        col->addLayout(line);
        v.bar = new CapsuleBar(5, 0.07);
        col->addWidget(v.bar);
        rows->addWidget(v.box);
        hero.rows.push_back(v);
    }
    rows->addStretch(1);
    // The rows take whatever width the gauge leaves: in a card 300 wide inside, 300 - 130 - 24
    // leaves 146 for them.
    rowLayout->addLayout(rows, 1);
    hero.card->addContent(hero.gaugeRow);

    // The range is pinned to 0 to 1 rather than fitted to the samples, so the curve's height can
    // be compared from one moment to the next.
    hero.sparkline = new Sparkline({}, look.color, ValueRange{0, 1});
    hero.sparkline->setFixedHeight(56);
    hero.card->addContent(hero.sparkline);
    return hero;
}

// ---- Layout shorthands ------------------------------------------------------------------------

TileText* label(const QString& text, const QFont& font, const ColorPair& color) {
    return new TileText(text, font, color);
}

// Without an owner the row manages nothing until it is added to another layout.
QHBoxLayout* hbox(int spacing) {
    return hbox(nullptr, spacing);
}

// A widget can carry only one layout, so an owner passed here must not have one already. A null
// owner gives a free-standing row, to be nested by the caller.
QHBoxLayout* hbox(QWidget* owner, int spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QVBoxLayout* vbox(QWidget* owner, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The headings line up with the figures only if their widths equal the firstWidth and secondWidth
// given to addConsumerRows(); both rows use the same spacing of 8 and right alignment.
QWidget* consumersHeader(const QString& title, std::initializer_list<ColumnHeading> columns) {
    auto* header = new QWidget;
    auto* row = hbox(header, 8);
    row->setContentsMargins(0, 0, 0, 2);
    row->addWidget(label(title, font::subheadline(QFont::DemiBold), primaryLabelColor()));
    row->addStretch(1);
    for (const ColumnHeading& column : columns) {
        auto* heading = label(column.text, font::caption2(), secondaryLabelColor());
        heading->setFixedWidth(column.width);
        heading->setAlignment(Qt::AlignRight);
        row->addWidget(heading);
    }
    return header;
}

// Builds all count rows up front, with empty texts and default colours. Later passes fill them and
// use showConsumerRow() to hide the surplus, so a changing list creates no widgets.
std::vector<ConsumerRowView> addConsumerRows(DetailCard* card, size_t count, int firstWidth,
                                             int secondWidth) {
    std::vector<ConsumerRowView> rows;
    for (size_t i = 0; i < count; ++i) {
        ConsumerRowView v;
        v.box = new QWidget;
        auto* col = vbox(v.box, 4);
        col->setContentsMargins(0, 2, 0, 2);
        auto* line = hbox(8);
        v.dot = new ColorDot(5, {});
        v.name = label({}, font::caption(QFont::Medium), primaryLabelColor());
        v.name->setMinimumWidth(20);
        v.first = label({}, font::caption2(QFont::DemiBold), {});
        v.first->setFixedWidth(firstWidth);
        v.first->setAlignment(Qt::AlignRight);
        v.second = label({}, font::caption2(), secondaryLabelColor());
        v.second->setFixedWidth(secondWidth);
        v.second->setAlignment(Qt::AlignRight);
        line->addWidget(v.dot, 0, Qt::AlignVCenter);
        // The name alone stretches, so it gives way in a narrow card, down to 20 pixels, while the
        // two figure columns keep their widths.
        line->addWidget(v.name, 1);
        line->addWidget(v.first);
        line->addWidget(v.second);
        col->addLayout(line);
        v.bar = new MiniBar(0, {});
        v.bar->setFixedHeight(3);
        col->addWidget(v.bar);
        card->addContent(v.box);
        // The divider is a sibling of the row's box, not a child, so hiding the box does not hide
        // it.
        v.divider = new TileDivider(Qt::Horizontal);
        card->addContent(v.divider);
        rows.push_back(v);
    }
    return rows;
}

// A hidden row hides its divider whatever the flag says. For three rows with lines only between
// them, pass true, true, false, which shows three rows and two dividers.
void showConsumerRow(const ConsumerRowView& row, bool shown, bool divider) {
    row.box->setVisible(shown);
    row.divider->setVisible(shown && divider);
}

// Tests isHidden() rather than isVisible(), which is also false while an ancestor is hidden: the
// count is right even when the screen itself is not shown.
int shownConsumerRows(const std::vector<ConsumerRowView>& rows) {
    return int(std::count_if(rows.begin(), rows.end(),
                             [](const ConsumerRowView& v) { return !v.box->isHidden(); }));
}

int shownConsumerDividers(const std::vector<ConsumerRowView>& rows) {
    return int(std::count_if(rows.begin(), rows.end(),
                             [](const ConsumerRowView& v) { return !v.divider->isHidden(); }));
}

// ---- Capsule bar -----------------------------------------------------------------------------

CapsuleBar::CapsuleBar(double height, double trackOpacity, QWidget* parent)
    : QWidget(parent), height_(int(std::ceil(height))), trackOpacity_(trackOpacity) {
    setFixedHeight(height_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

CapsuleBar::~CapsuleBar() = default;

// Turns animation on for good; a second call keeps the first spring and its parameters. The spring
// starts at the current width, so turning it on moves nothing.
void CapsuleBar::animateFill(SpringParams spring) {
    if (spring_)
        return;
    spring_ = new SpringAnimation(
        spring, [this](double w) { fillMoved(w); }, this);
    spring_->setLiveFrames(true);
    spring_->jumpTo(fillWidth());
}

void CapsuleBar::setBackdrop(std::optional<ColorPair> backdrop) {
    setPaintedBackdrop(*this, backdrop_, std::move(backdrop));
}

// Without a spring the bar just repaints. With one, the fill jumps on the first figure, under
// reduced motion and off screen, and otherwise animates from the width it has now, even in
// mid-flight.
void CapsuleBar::setFill(WidthRule width, const ColorPair& color, double opacity) {
    // Both comparisons must come before the fields are overwritten, or no call would count as
    // first or as a change of colour.
    const bool first = !rule_;
    const bool recolour = color != color_ || opacity != opacity_;
    rule_ = std::move(width);
    color_ = color;
    opacity_ = opacity;
    if (!spring_) {
        update();
        return;
    }
    const double target = fillWidth();
    if (first || reduceMotion(*this) || !isOnScreen(this)) {
        spring_->jumpTo(target);
        update();
        return;
    }
    // The spring's frames repaint only the moving end of the fill, so a new colour or opacity
    // needs a repaint of the whole bar.
    if (recolour)
        update();
    // Both widths round to the same drawn width, so an animation would show nothing; the spring
    // only takes over the exact figure.
    if (drawnWidth(target) == drawnWidth(spring_->value())) {
        spring_->jumpTo(target);
        return;
    }
    // Widths are in logical pixels, so the device pixel ratio is the number of device pixels per
    // unit. It is set before each run because the window may have moved to another screen.
    spring_->setPixelsPerUnit(devicePixelRatioF());
    spring_->animateTo(target);
}

double CapsuleBar::shownFillWidth() const {
    return spring_ ? spring_->value() : fillWidth();
}

// Clamps to the bar and rounds to a quarter of a device pixel. At a ratio of 1 there are 4 steps
// per unit, so 10.3 becomes 41 / 4 = 10.25; comparing such rounded widths exactly is therefore
// sound.
double CapsuleBar::drawnWidth(double width) const {
    const double steps = 4 * devicePixelRatioF();
    return std::round(std::clamp(width, 0.0, double(this->width())) * steps) / steps;
}

// Runs for each spring value. painted_ holds the width last drawn and is negative until the first
// paint, when there is no old end to repaint from.
void CapsuleBar::fillMoved(double width) {
    const double drawn = drawnWidth(width);
    // Steps under a quarter pixel draw nothing new; off screen nothing is drawn at all.
    if (painted_ >= 0 && drawn != painted_ && spring_->isOwnerOnScreen()) {
        // The columns between the two ends, with the rounded end's reach behind them; a fill
        // shorter than its two round ends changes as a whole.
        const double r = height() / 2.0;
        const double low = std::min(drawn, painted_);
        // For a bar 5 high going from 40 to 42, r is 2.5, left is 36.5 and right is 43, so columns
        // 36 to 42 are repainted. A low end under 5 starts at 0.
        const double left = low < 2 * r ? 0.0 : low - r - 1;
        const double right = std::max(drawn, painted_) + 1;
        update(QRect(int(std::floor(left)), 0, int(std::ceil(right)) - int(std::floor(left)),
                     height()) &
               rect());
    }
    // Drawn where it settles: the rest of the spring would draw the same picture.
    if (spring_->isMoving() && drawn == drawnWidth(spring_->target()))
        spring_->finishNow();
}

void CapsuleBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width is a new layout, not a change of figure.
    if (spring_)
        spring_->jumpTo(fillWidth());
}

void CapsuleBar::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (backdrop_)
        p.fillRect(event->rect(), resolveColor(*this, *backdrop_));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track(rect());
    const double r = track.height() / 2;
    p.setBrush(resolveColor(*this, primaryLabelColor(), trackOpacity_));
    p.drawRoundedRect(track, r, r);
    const double w =
        spring_ ? drawnWidth(spring_->value()) : std::clamp(fillWidth(), 0.0, track.width());
    // Recorded before the early return, so an empty bar counts as painted at 0 and the next frame
    // knows where the fill began.
    painted_ = w;
    // Written as a negation so that a width that is not a number also draws no fill.
    if (!(w > 0))
        return;
    p.setBrush(resolveColor(*this, color_, opacity_));
    // A fill narrower than its round ends gets a smaller horizontal radius: at width 3 and r 2.5
    // it is 1.5, which makes a slim ellipse instead of overlapping corners.
    p.drawRoundedRect(QRectF(0, 0, w, track.height()), std::min(r, w / 2), r);
}

// Shrinks the font only when the value is too wide, never below minimumScale. A value 100 wide in
// a space of 80 takes a 20 pixel font to 16; at 200 wide with a minimum of 0.5 it stops at 10 and
// still overflows. The font must be sized in pixels, since pixelSize() is -1 for one sized in
// points.
void fitText(TileText* text, const QString& value, const QFont& font, double width,
             double minimumScale, std::optional<double> figure) {
    QFont f = font;
    const double natural = figureTextWidth(value, font);
    if (natural > width && natural > 0) {
        const double scale = std::max(minimumScale, width / natural);
        f.setPixelSize(std::max(1, int(std::floor(font.pixelSize() * scale))));
    }
    // Sets the font only when it differs, as figures arrive far more often than their fitted size
    // changes.
    if (text->font() != f)
        text->setTextFont(f);
    if (figure)
        text->setFigure(*figure, value);
    else
        text->setText(value);
}

// ---- Card refresh ----------------------------------------------------------------------------

CardRefresh::CardRefresh(QWidget* card, std::function<void()> refresh)
    : card_(card), watch_(new OnScreenWatch(card)), refresh_(std::move(refresh)) {
    connect(watch_, &OnScreenWatch::onScreenChanged, this, &CardRefresh::onScreenChanged);
    // The first refresh runs inside the constructor, on screen or not, so everything the callback
    // touches must exist by then. The pointer to this object is not yet in the caller's hands.
    refresh_();
}

// Off screen, any number of requests collapse into one flag, and the card catches up with a single
// refresh when it appears.
void CardRefresh::request() {
    if (watch_->isOnScreen()) {
        stale_ = false;
        refresh_();
    } else {
        stale_ = true;
    }
}

void CardRefresh::onScreenChanged(bool onScreen) {
    if (onScreen && stale_) {
        // Cleared before the callback runs, so a request made during the refresh is not wiped out
        // afterwards.
        stale_ = false;
        refresh_();
    }
}

// ---- Screen ----------------------------------------------------------------------------------

namespace {

// The content column's backdrop is the screen's own painting.
QWidget* transparentWidget() {
    auto* w = new QWidget;
    w->setAutoFillBackground(false);
    w->setAttribute(Qt::WA_NoSystemBackground);
    return w;
}

// Cards stand 14 points apart and 14 points from the page's edges, counted from the tiles:
// their shadows' room inside each card is taken back.
constexpr int kGap = 14;
int cardGap() {
    // With shadow margins of, say, 4 above and 8 below, the layout gap is 14 - 12 = 2, and the
    // visible tiles still stand 14 apart.
    const QMargins shadow = SoftTile::shadowMargins();
    return kGap - shadow.top() - shadow.bottom();
}
int cardGapAcross() {
    const QMargins shadow = SoftTile::shadowMargins();
    return kGap - shadow.left() - shadow.right();
}

}  // namespace

ScrollPage buildScrollPage(QWidget* screen, const QString& title, int gap) {
    // This promises Qt that the screen paints every pixel of its exposed area itself, so a screen
    // built here needs a paintEvent like DetailScreen's, which fills the whole event rectangle.
    screen->setAttribute(Qt::WA_OpaquePaintEvent);
    const ScreenPage frame = buildScreenPage(screen, title);
    ScrollPage page;
    page.bar = frame.bar;
    page.scroll = frame.scroll;
    page.content = transparentWidget();
    const QMargins shadow = SoftTile::shadowMargins();
    page.column = new CardStackLayout(Qt::Vertical, gap - shadow.top() - shadow.bottom(),
                                      QMargins(gap - shadow.left(), gap - shadow.top(),
                                               gap - shadow.right(), gap - shadow.bottom()),
                                      page.content);
    setPageContent(frame, page.content);
    return page;
}

DetailScreen::DetailScreen(const QString& title, const DetailServices& services, ColumnRule rule,
                           QWidget* parent)
    : QWidget(parent), services_(services), rule_(rule), lease_(&services.monitor) {
    const ScrollPage page = buildScrollPage(this, title, kGap);
    bar_ = page.bar;
    scroll_ = page.scroll;
    content_ = page.content;
    column_ = page.column;
    // Installed after scroll_ is set, because the filter compares the watched object with it.
    scroll_->installEventFilter(this);

    // The process list helps decide between one column and two, so it can call for a new
    // arrangement without any resize.
    connect(&services_.monitor, &engine::SystemMonitor::processesChanged, this,
            &DetailScreen::arrange);
    auto repaint = [this] { refreshCards(); };
    connect(&services_.theme, &theme::ThemeService::activePresetIDChanged, this, repaint);
    connect(&services_.theme, &theme::ThemeService::customThemesChanged, this, repaint);

    onScreen_ = new OnScreenWatch(this);
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, &DetailScreen::holdLease);
    // The signal reports later changes only, so the present state is applied by hand. arrange() is
    // not called here: the derived screen's cards and overrides do not exist yet while this
    // constructor runs.
    holdLease(onScreen_->isOnScreen());
}

DetailScreen::~DetailScreen() {
    // Children are hidden as the widget goes: nothing may call back into the half-destroyed
    // screen. The lease's destructor gives a held claim back.
    delete onScreen_;
    disconnect(&services_.monitor, nullptr, this, nullptr);
    refreshes_.clear();
}

DetailColors DetailScreen::colors() const {
    return DetailColors::from(&services_.theme);
}

bool DetailScreen::isRead(engine::SystemMonitor::Record record) const {
    return services_.monitor.isRead(record);
}

const std::vector<engine::ProcessRecord>& DetailScreen::processes() const {
    return shownRecord(services_.monitor.processes(),
                       isRead(engine::SystemMonitor::Record::processes));
}

void DetailScreen::holdLease(bool held) {
    lease_.setHeld(held);
}

bool DetailScreen::wantsWide() const {
    if (rule_ == ColumnRule::singleColumn)
        return false;
    return useWideArrangement(scroll_->width(), rule_ == ColumnRule::widthAndProcesses,
                              !processes().empty());
}

// Asks the derived screen for its cards and rebuilds the column only if the outcome differs from
// the last one, so the frequent calls from resizes and process updates usually end at the
// comparison.
void DetailScreen::arrange() {
    const bool wide = wantsWide();
    Wide w;
    QList<QWidget*> narrow;
    if (wide)
        w = wideArrangement();
    else
        narrow = narrowArrangement();
    const QList<QWidget*>& top = wide ? w.top : narrow;
    if (arranged_ && wide == wide_ && top == lastTop_ && w.left == lastLeft_ &&
        w.right == lastRight_ && w.stretchLeft == lastStretchLeft_)
        return;

    // Holds painting back while cards move between parents, so no half-built arrangement shows.
    // Nothing may return before updates are turned on again below.
    content_->setUpdatesEnabled(false);
    // Take every card out, then put the chosen ones back in order.
    column_->clear();
    // The old row is kept aside until the end, since cards from the last arrangement may still be
    // its descendants and would be deleted with it.
    QWidget* oldRow = row_;
    row_ = nullptr;
    QList<QWidget*> shown;
    for (QWidget* card : top) {
        column_->addCard(card);
        shown.append(card);
    }
    if (wide) {
        row_ = transparentWidget();
        auto* rowLayout = new CardStackLayout(Qt::Horizontal, cardGapAcross(), {}, row_);
        // The left column stretches its last card only on request, the right column always does.
        // With three cards it is the one at index 2; an empty list gives an empty column.
        for (const auto& [cards, stretch] :
             {std::pair{&w.left, w.stretchLeft}, std::pair{&w.right, true}}) {
            auto* col = transparentWidget();
            auto* colLayout = new CardStackLayout(Qt::Vertical, cardGap(), {}, col);
            for (qsizetype i = 0; i < cards->size(); ++i) {
                // The last card of a stretching column takes the spare height.
                colLayout->addCard(cards->at(i), stretch && i == cards->size() - 1);
                shown.append(cards->at(i));
            }
            rowLayout->addCard(col);
        }
        column_->addCard(row_);
    }
    // Cards that dropped out are moved to the content widget before the old row goes. The guarded
    // pointers turn null for a card deleted in the meantime.
    for (const QPointer<QWidget>& card : placed_)
        if (card && !shown.contains(card.data()))
            adoptCard(card);
    placed_.clear();
    for (QWidget* card : shown) {
        placed_.append(card);
        // Needed because a widget is hidden when it changes parent, and adoptCard() hides the
        // cards it sets aside.
        card->show();
    }
    if (oldRow) {
        oldRow->hide();
        // Deletion waits for the event loop, as this can run inside an event filter while a resize
        // is still being delivered.
        oldRow->deleteLater();
    }
    content_->setUpdatesEnabled(true);

    arranged_ = true;
    wide_ = wide;
    lastTop_ = top;
    lastLeft_ = w.left;
    lastRight_ = w.right;
    lastStretchLeft_ = w.stretchLeft;
}

InsightSection* DetailScreen::addInsightSection(const ColorPair& accent, IssueFilter filter) {
    auto* section = new InsightSection(services_.intelligence, services_.theme, services_.clock,
                                       services_.scheduler, accent, std::move(filter));
    // The section starts hidden under the content widget and appears once an arrangement lists it.
    adoptCard(section);
    return section;
}

void DetailScreen::adoptCard(QWidget* card) {
    // Kept by the content column while out of the arrangement, so it outlives the old row.
    card->hide();
    card->setParent(content_);
}

// The screen owns the refresh and hands out a plain pointer. That pointer survives growth of the
// vector, because the object lives on the heap, and ends with the screen.
CardRefresh* DetailScreen::addCardRefresh(QWidget* card, std::function<void()> refresh) {
    refreshes_.push_back(std::make_unique<CardRefresh>(card, std::move(refresh)));
    return refreshes_.back().get();
}

void DetailScreen::refreshCards() {
    for (const auto& r : refreshes_)
        r->request();
}

void DetailScreen::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), resolveColor(*this, windowBackground()));
}

bool DetailScreen::eventFilter(QObject* watched, QEvent* event) {
    // The width is the scroll area's, scroll bar included, so showing the bar flips nothing.
    if (watched == scroll_ && event->type() == QEvent::Resize)
        arrange();
    // The resize is observed, not consumed: the scroll area still has to handle it to lay out its
    // own viewport.
    return QWidget::eventFilter(watched, event);
}

}  // namespace velnor::ui::detail
