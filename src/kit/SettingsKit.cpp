/*
 * Provides the cards, rows and buttons of the settings screen and the two layouts that arrange
 * them. Both layouts reckon in visible rectangles: itemHeight strips a card's shadow margins when
 * measuring, and placeItem adds them back when setting the geometry, so gaps run between visible
 * edges. SettingsColumn does its measuring and placing in one routine, and an EqualHeightRow
 * nested in it is measured through the same helpers. Buttons and rows paint themselves, resolving
 * their colours against the widget at paint time, and KitButton's size hint and painting have to
 * use the same font and padding.
 */
#include "kit/SettingsKit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidgetItem>
#include <algorithm>
#include <cmath>

#include "kit/ControlAccent.h"
#include "kit/Environment.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "platform/gui/Symbols.h"
#include "zones/TileRules.h"

namespace velnor::settings {

using ui::hw::symbolView;
using ui::hw::TextLine;
using ui::hw::Tint;

namespace colors {
// Unlike the literal pairs below, this is looked up on each call, so a caller that keeps the
// result keeps the accent of that moment.
theme::ColorPair blue() {
    return ui::appAccentColor();
}
theme::ColorPair orange() {
    return ui::tiles::systemOrange();
}
theme::ColorPair purple() {
    return theme::ColorPair(0xAF52DEu, 0xBF5AF2u);
}
theme::ColorPair green() {
    return ui::tiles::systemGreen();
}
theme::ColorPair cyan() {
    return theme::ColorPair(0x32ADE6u, 0x64D2FFu);
}
theme::ColorPair red() {
    return theme::ColorPair(0xFF3B30u, 0xFF453Au);
}
theme::ColorPair upToDate() {
    return theme::ColorPair(0x5BC79Au, 0x5FD0A2u);
}
theme::ColorPair amber() {
    return theme::ColorPair(0xF5B23Cu, 0xF7BE55u);
}
}  // namespace colors

namespace fonts {
QFont body(QFont::Weight weight) {
    return ui::hw::font::make(13, weight);
}
QFont caption(QFont::Weight weight) {
    return ui::hw::font::make(ui::hw::font::kCaption, weight);
}
QFont caption2(QFont::Weight weight) {
    return ui::hw::font::make(ui::hw::font::kCaption2, weight);
}
}  // namespace fonts

// --- SectionHeader -------------------------------------------------------------------------------

SectionHeader::SectionHeader(const QString& symbol, const QString& title, const Tint& tint,
                             const theme::ThemeService* theme, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(symbolView(symbol, 13, tint, theme, QSize(15, 15), this));
    title_ = new TextLine(title, ui::hw::font::make(11, QFont::Bold, 0.6), Tint::secondary(), theme,
                          this);
    // The title takes all the stretch, which keeps the symbol at the leading edge with the fixed
    // gap of 6.
    row->addWidget(title_, 1);
}

QString SectionHeader::title() const {
    return title_->text();
}

// --- SectionCard ---------------------------------------------------------------------------------

SectionCard::SectionCard(const QString& title, const QString& symbol, const Tint& tint,
                         bool fillsHeight, const theme::ThemeService* theme, QWidget* parent)
    : ui::SoftTile(14, parent), fillsHeight_(fillsHeight) {
    setAccessibleName(title);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(14);
    header_ = new SectionHeader(symbol, title, tint, theme, this);
    stack->addWidget(header_);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(0);
    stack->addLayout(content_);
    // The trailing stretch soaks up surplus height. Without it a card made taller by its row would
    // spread that height over the header and the content.
    if (fillsHeight)
        stack->addStretch(1);
    // The layout works inside the shadow room the tile keeps as contents margins.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void SectionCard::setContent(QWidget* content) {
    // Appends below whatever the content layout already holds, so a second call adds a widget and
    // does not replace the first.
    content_->addWidget(content);
}

// --- SettingsRow ---------------------------------------------------------------------------------

SettingsRow::SettingsRow(const QString& title, const QString& subtitle, QWidget* trailing,
                         const theme::ThemeService* theme, QWidget* parent)
    : HoverButton(parent), trailing_(trailing) {
    setAccessibleName(title);
    // A row starts out inert; setClickable later switches the flag, the focus policy and the
    // cursor together.
    setFocusPolicy(Qt::NoFocus);
    // A button is one line high by default; a row grows with a wrapped subtitle.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->setContentsMargins(0, 0, 0, 0);
    title_ = new TextLine(title, fonts::body(), Tint::primary(), theme, this);
    labels->addWidget(title_);
    // An empty subtitle creates no line at all, so subtitleLine() returns null for such a row and
    // callers have to check it.
    if (!subtitle.isEmpty()) {
        subtitle_ = new TextLine(subtitle, fonts::caption2(), Tint::secondary(), theme, this);
        subtitle_->setWrap(true);
        labels->addWidget(subtitle_);
    }
    row->addLayout(labels, 1);
    // The trailing control is optional. When given, it becomes a child of the row and is deleted
    // with it.
    if (trailing_) {
        trailing_->setParent(this);
        row->addWidget(trailing_, 0, Qt::AlignVCenter);
    }
}

void SettingsRow::setClickable(bool clickable) {
    clickable_ = clickable;
    setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool SettingsRow::hitButton(const QPoint& pos) const {
    // The button base class asks this before it accepts a mouse press, so a row that is not
    // clickable never goes down or emits clicked, although it is a button by type.
    return clickable_ && rect().contains(pos);
}

void SettingsRow::paintEvent(QPaintEvent*) {
    // Hovering alone draws nothing. A press shows at 0.06 and keyboard focus at 0.03, and a press
    // wins when both hold.
    if (!clickable_ || !(isDown() || hasFocus()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::resolveColor(*this, ui::primaryLabelColor(), isDown() ? 0.06 : 0.03));
    p.drawRoundedRect(QRectF(rect()).adjusted(-4, 1, 4, -1), 6, 6);
}

SettingsRow* navigationRow(const QString& title, const QString& subtitle,
                           const theme::ThemeService* theme, QWidget* parent) {
    // The chevron is created without a parent; the row's constructor adopts it on the next step.
    auto* chevron =
        symbolView(QStringLiteral("chevron.right"), 13, Tint::tertiary(), theme, QSize(14, 14));
    auto* row = new SettingsRow(title, subtitle, chevron, theme, parent);
    row->setClickable(true);
    return row;
}

// --- RowDivider ----------------------------------------------------------------------------------

RowDivider::RowDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The fill is half a logical pixel high inside a widget one pixel high, which makes one device
    // pixel on a display scaled by 2.
    p.fillRect(QRectF(0, 0, width(), 0.5), ui::resolveColor(*this, ui::primaryLabelColor(), 0.06));
}

// --- Visible rectangles --------------------------------------------------------------------------

QMargins bleedOf(const QWidget* widget) {
    // The cast also matches subclasses, so a SectionCard counts as a tile here.
    if (qobject_cast<const ui::SoftTile*>(widget))
        return ui::SoftTile::shadowMargins();
    return {};
}

double visibleHeight(QWidget* widget, double width) {
    // isHidden is true for a widget that was hidden itself, not for one whose window has yet to
    // appear, so a column can be measured before it is first shown.
    if (!widget || widget->isHidden())
        return 0;
    // The widget is asked about its outer width and the margins are taken off the answer. With
    // margins of, say, 10 on each side, a visible width of 300.7 becomes 300, the question is put
    // for 320, and an answer of 150 gives a visible height of 130.
    const QMargins m = bleedOf(widget);
    const int outerWidth = int(std::floor(width)) + m.left() + m.right();
    const int outer = widget->hasHeightForWidth() ? widget->heightForWidth(outerWidth)
                                                  : widget->sizeHint().height();
    // The clamp also covers a height smaller than the margins, so a caller never adds a negative
    // amount.
    return std::max(0, outer - m.top() - m.bottom());
}

namespace {

// A layout item's visible height for a width.
double itemHeight(QLayoutItem* item, double width) {
    // A widget goes through visibleHeight to lose its shadow room. A nested layout is asked
    // directly, since its own rectangle has no such margins; one with nothing to show counts as 0.
    if (QWidget* w = item->widget())
        return visibleHeight(w, width);
    if (item->isEmpty())
        return 0;
    return item->hasHeightForWidth() ? item->heightForWidth(int(std::floor(width)))
                                     : item->sizeHint().height();
}

void placeItem(QLayoutItem* item, const QRectF& visible) {
    // Rounding comes before the margins are added, so the visible edge sits on whole pixels. With
    // margins of 10, a visible rectangle at 16, 16 sized 300 by 130 gives the widget 6, 6 and 320
    // by 150.
    QRect r = visible.toRect();
    if (QWidget* w = item->widget())
        r = r.marginsAdded(bleedOf(w));
    item->setGeometry(r);
}

}  // namespace

// --- EqualHeightRow ------------------------------------------------------------------------------

EqualHeightRow::EqualHeightRow(double spacing, QWidget* parent)
    : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

EqualHeightRow::~EqualHeightRow() {
    // The layout owns its items, but deleting a widget item leaves the widget alone; that belongs
    // to its parent widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// The width left after the gaps is split evenly and the tallest child sets the height. Two
// children of heights 120 and 180 at width 616 and spacing 16 get columns of 300, and the result
// is 616 by 180. An open width counts as 0, so the children are then measured at column width 0.
QSizeF EqualHeightRow::sizeThatFits(std::optional<double> width, double spacing,
                                    const std::vector<HeightAt>& children) {
    if (children.empty())
        return QSizeF(0, 0);
    const double n = double(children.size());
    const double w = width.value_or(0);
    const double column = std::max(0.0, (w - spacing * (n - 1)) / n);
    double tallest = 0;
    for (const HeightAt& height : children)
        tallest = std::max(tallest, height(column));
    return QSizeF(w, tallest);
}

std::vector<QRectF> EqualHeightRow::placements(const QRectF& bounds, double spacing,
                                               const std::vector<HeightAt>& children) {
    std::vector<QRectF> out;
    if (children.empty())
        return out;
    // The column formula must stay the same as in sizeThatFits, or the row would be placed with
    // another height than it reported. For bounds 616 wide starting at 0, two children go to x 0
    // and x 316, each 300 wide. The height of the bounds is not used: the common height comes from
    // the children.
    const double n = double(children.size());
    const double column = std::max(0.0, (bounds.width() - spacing * (n - 1)) / n);
    double common = 0;
    for (const HeightAt& height : children)
        common = std::max(common, height(column));
    for (size_t i = 0; i < children.size(); ++i)
        out.emplace_back(bounds.left() + double(i) * (column + spacing), bounds.top(), column,
                         common);
    return out;
}

std::vector<EqualHeightRow::HeightAt> EqualHeightRow::heights() const {
    std::vector<HeightAt> out;
    // Every item gets an entry, hidden ones too. A hidden child therefore measures 0 but still
    // takes up a column, and the indexes match items_, which setGeometry relies on. The functions
    // hold bare item pointers and are good only while the items stay in the layout.
    for (QLayoutItem* item : items_)
        out.push_back([item](double width) { return itemHeight(item, width); });
    return out;
}

void EqualHeightRow::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* EqualHeightRow::itemAt(int index) const {
    // Qt walks a layout by raising the index until it gets null, so an index out of range has to
    // be answered and not asserted.
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* EqualHeightRow::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    // Ownership passes to the caller along with the item.
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

QSize EqualHeightRow::sizeHint() const {
    // The hint is 0 wide, with the height the children need at column width 0. The real height
    // comes from heightForWidth once a width is known.
    return sizeThatFits(std::nullopt, spacing_, heights()).toSize();
}

QSize EqualHeightRow::minimumSize() const {
    return QSize(0, 0);
}

int EqualHeightRow::heightForWidth(int width) const {
    // Rounded up so that a fractional height is not cut off at the bottom.
    return int(std::ceil(sizeThatFits(double(width), spacing_, heights()).height()));
}

void EqualHeightRow::setGeometry(const QRect& rect) {
    // The base class records the rectangle that geometry() returns; it moves no items itself.
    QLayout::setGeometry(rect);
    const std::vector<QRectF> places = placements(QRectF(rect), spacing_, heights());
    for (size_t i = 0; i < places.size(); ++i)
        placeItem(items_[int(i)], places[i]);
}

// --- SettingsColumn ------------------------------------------------------------------------------

SettingsColumn::SettingsColumn(int spacing, int padding, int maxWidth, QWidget* parent)
    : QLayout(parent), spacing_(spacing), padding_(padding), maxWidth_(maxWidth) {
    setContentsMargins(0, 0, 0, 0);
}

SettingsColumn::~SettingsColumn() {
    // A child layout takes itself out of this one as it goes.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void SettingsColumn::addWidget(QWidget* widget, int extraBefore, int extraAfter) {
    // Makes the widget a child of the widget this layout manages. The geometry set later is in
    // that widget's coordinates, so the reparenting cannot be left out.
    addChildWidget(widget);
    // This method hides QLayout's own addWidget. A call made through a QLayout pointer ends up in
    // addItem instead, where both extras are 0.
    entries_.append({new QWidgetItem(widget), extraBefore, extraAfter});
    invalidate();
}

void SettingsColumn::addLayout(QLayout* layout, int extraBefore, int extraAfter) {
    addChildLayout(layout);
    entries_.append({layout, extraBefore, extraAfter});
    invalidate();
}

void SettingsColumn::insertWidget(int index, QWidget* widget) {
    addChildWidget(widget);
    // An index out of range is pulled to the nearest end: with three entries, -1 inserts at the
    // front and 9 appends. Hidden entries count towards the index.
    entries_.insert(std::clamp<qsizetype>(index, 0, entries_.size()),
                    {new QWidgetItem(widget), 0, 0});
    invalidate();
}

void SettingsColumn::addItem(QLayoutItem* item) {
    entries_.append({item, 0, 0});
    invalidate();
}

QLayoutItem* SettingsColumn::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* SettingsColumn::takeAt(int index) {
    if (index < 0 || index >= entries_.size())
        return nullptr;
    // Only the item is handed over; the extra room stored with it is dropped, so adding the item
    // again through addItem starts from 0.
    QLayoutItem* item = entries_.takeAt(index).item;
    invalidate();
    return item;
}

QRect SettingsColumn::columnRect(const QRect& outer) const {
    // The maximum width includes the padding. With a maximum of 700 and padding 20, an outer width
    // of 1000 gives a column at x 170, 660 wide; an outer width of 400 gives x 20 and 360.
    const int width = std::min(outer.width(), maxWidth_);
    const int left = outer.left() + (outer.width() - width) / 2;
    return QRect(left + padding_, outer.top() + padding_, std::max(0, width - 2 * padding_),
                 std::max(0, outer.height() - 2 * padding_));
}

// Measuring and placing share this walk, so the reported height and the real positions cannot
// drift apart. With padding 20 and spacing 16, items of 100 and 50, the second with 4 extra before
// it, start at 20 and 140, and the returned height is 210.
int SettingsColumn::layoutItems(const QRect& rect, bool apply) const {
    const QRect column = columnRect(rect);
    double y = column.top();
    bool first = true;
    for (const Entry& e : entries_) {
        // A hidden item is skipped before any spacing is added, so it leaves no double gap and its
        // extra room vanishes with it.
        const bool hidden = e.item->widget() ? e.item->widget()->isHidden() : e.item->isEmpty();
        if (hidden)
            continue;
        // The gap belongs in front of every shown item but the first, whichever entry that turns
        // out to be.
        if (!first)
            y += spacing_;
        first = false;
        y += e.before;
        const double h = itemHeight(e.item, column.width());
        if (apply)
            placeItem(e.item, QRectF(column.left(), y, column.width(), h));
        y += h + e.after;
    }
    // Taking off rect.top() makes the result a height and not a position, whatever the origin of
    // the rectangle.
    return int(std::ceil(y - rect.top() + padding_));
}

QSize SettingsColumn::sizeHint() const {
    // Measured at the full maximum width. A narrower column can need more height through wrapped
    // text, which heightForWidth reports.
    return QSize(maxWidth_, layoutItems(QRect(0, 0, maxWidth_, 0), false));
}

QSize SettingsColumn::minimumSize() const {
    // Only the padding is claimed, so the items' own sizes do not stop the parent from getting
    // narrower.
    return QSize(2 * padding_, 2 * padding_);
}

int SettingsColumn::heightForWidth(int width) const {
    return layoutItems(QRect(0, 0, width, 0), false);
}

void SettingsColumn::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    layoutItems(rect, true);
}

// --- KitButton -----------------------------------------------------------------------------------

KitButton::KitButton(const QString& text, Style style, Size size, const QString& symbol,
                     QWidget* parent)
    : HoverButton(parent), style_(style), size_(size), symbol_(symbol) {
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KitButton::setTint(const theme::ColorPair& tint) {
    // A tint never set compares unequal to any colour, so the first call always stores and
    // repaints.
    if (tint_ == tint)
        return;
    tint_ = tint;
    update();
}

// Both sizeHint and paintEvent take their font from here, so the text is measured as it is drawn.
// The link and destructive styles use caption size whatever the button's size is.
QFont KitButton::labelFont() const {
    switch (style_) {
        case Style::prominent:
            return size_ == Size::small ? fonts::caption(QFont::DemiBold)
                                        : fonts::body(QFont::DemiBold);
        case Style::link:
            return fonts::caption();
        case Style::destructive:
            return fonts::caption(QFont::DemiBold);
        default:
            return size_ == Size::small ? fonts::caption(QFont::Medium) : fonts::body();
    }
}

// The red label at `opacity` on its capsule of the primary label colour at `fill`, wherever the
// button lies.
static QColor redLabelOnCapsule(const QWidget& button, double opacity, double fill,
                                const QFont& font) {
    const theme::Color c = colors::red().resolve(ui::darkAppearance(button));
    const theme::Color label = c.withAlpha(c.alpha * opacity);
    // The red is already resolved for the button's appearance and faded, so the same colour goes
    // in as both halves of the pair.
    return ui::textColorOnTintOnAnySurface(button, theme::ColorPair(label, label),
                                           ui::primaryLabelColor(), fill, font);
}

static bool hasBackground(KitButton::Style style) {
    // These are the styles for which paintEvent draws a rounded fill. A style added there has to
    // be listed here too, or its label gets no side padding.
    return style == KitButton::Style::prominent || style == KitButton::Style::bordered ||
           style == KitButton::Style::borderedDestructive;
}

QSize KitButton::sizeHint() const {
    const QFontMetrics fm(labelFont());
    // The label: the symbol and the text, within its limits.
    int w = fm.horizontalAdvance(text()) + 2;
    // The symbol is a square as high as the font, followed by a gap of 5, the same figures
    // paintEvent uses.
    if (!symbol_.isEmpty())
        w += fm.height() + 5;
    int h = fm.height();
    // An unset limit is QSize(-1, -1), which fails the test just as 0 does. The width limit
    // applies to the label before the padding is added, while the height limit below applies to
    // the finished height.
    if (maxLabel_.width() > 0)
        w = std::min(w, maxLabel_.width());
    if (hasBackground(style_)) {
        // A regular bordered button whose text measures 60, with no symbol, comes to 62 + 28 = 90
        // wide and 28 high. The same padding is subtracted again in paintEvent.
        w += size_ == Size::small ? 20 : 28;
        h = size_ == Size::small ? 22 : 28;
    } else {
        h += 4;
    }
    if (maxLabel_.height() > 0)
        h = std::min(h, maxLabel_.height());
    return QSize(w, h);
}

void KitButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double enabledOpacity = isEnabled() ? 1.0 : 0.4;
    const QColor tint = tint_ ? ui::resolveColor(*this, *tint_) : ui::controlAccent(*this);
    QColor textColor;
    switch (style_) {
        case Style::prominent: {
            // White text reads on the fill, in each state.
            QColor fill = ui::fillForWhiteText(tint, labelFont(),
                                               ui::fillState(isDown(), isHovered() && isEnabled()));
            // The fade multiplies the alpha that the fill already has, so a translucent fill keeps
            // its proportion when disabled.
            fill.setAlphaF(float(fill.alphaF() * enabledOpacity));
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(r, 6, 6);
            // A disabled label fades less than its fill, to 0.7 against 0.4, so the text remains
            // legible.
            textColor = QColor(255, 255, 255, int(255 * (isEnabled() ? 1.0 : 0.7)));
            break;
        }
        case Style::bordered:
        case Style::borderedDestructive: {
            // Pressed takes precedence over hovered. The value is then scaled by the enabled
            // opacity: an idle disabled capsule is filled at 0.08 * 0.4 = 0.032.
            const double base = isDown() ? 0.16 : isHovered() ? 0.11 : 0.08;
            p.setPen(Qt::NoPen);
            p.setBrush(ui::resolveColor(*this, ui::primaryLabelColor(), base * enabledOpacity));
            p.drawRoundedRect(r, 6, 6);
            textColor =
                style_ == Style::bordered
                    ? ui::resolveColor(*this, ui::primaryLabelColor(), enabledOpacity)
                    : redLabelOnCapsule(*this, enabledOpacity, base * enabledOpacity, labelFont());
            break;
        }
        case Style::plain:
            // The secondary grey's readable form, faded when disabled.
            textColor = ui::textColor(*this, ui::secondaryLabelColor(), labelFont());
            textColor.setAlphaF(float(textColor.alphaF() * enabledOpacity));
            break;
        case Style::link:
            // An own tint passes the opacity into the colour helper. The link colour is fetched
            // without one, so its alpha is set afterwards.
            textColor = tint_ ? ui::textColor(*this, *tint_, enabledOpacity, labelFont())
                              : ui::linkColor(*this);
            if (!tint_)
                textColor.setAlphaF(float(enabledOpacity));
            break;
        case Style::destructive:
            textColor = ui::textColor(*this, colors::red(), enabledOpacity, labelFont());
            break;
    }
    // Drawn after the fill, so that the background does not cover the ring.
    if (hasFocus())
        ui::paintFocusRing(p, r.adjusted(1, 1, -1, -1), 6, *this, style_ == Style::prominent);
    const QFont font = labelFont();
    const QFontMetrics fm(font);
    const int symbolSize = symbol_.isEmpty() ? 0 : fm.height();
    const int gap = symbol_.isEmpty() ? 0 : 5;
    // The room for symbol and text inside the padding. At the hinted width of 90, a regular
    // bordered button has 62 left and a text of 60 fits whole; a narrower button elides it.
    const int available = width() - (hasBackground(style_) ? (size_ == Size::small ? 20 : 28) : 0);
    const QString label =
        fm.elidedText(text(), Qt::ElideRight, std::max(0, available - symbolSize - gap));
    const int contentWidth = symbolSize + gap + fm.horizontalAdvance(label);
    // Symbol, gap and the text as elided are centred as one block. In the 90 wide button a text of
    // 60 starts at x 15.
    double x = (width() - contentWidth) / 2.0;
    if (!symbol_.isEmpty()) {
        platform::Symbols::paint(p,
                                 QRectF(x, (height() - symbolSize) / 2.0, symbolSize, symbolSize),
                                 symbol_, textColor);
        x += symbolSize + gap;
    }
    p.setFont(font);
    p.setPen(textColor);
    p.drawText(QRectF(x, 0, fm.horizontalAdvance(label) + 1, height()),
               Qt::AlignLeft | Qt::AlignVCenter, label);
}

}  // namespace velnor::settings
