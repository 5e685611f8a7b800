/*
 * Draws the small widgets of the remote device screens by hand: the device tile with its menu,
 * capsule buttons, disclosure headers, filled boxes, number badges and gradient symbols. The tile
 * has no child widgets for its contents; its layouts hold painted parts, which measure the tile's
 * texts on demand and keep the frames they are given. Painting then reads those frames, so after a
 * change of text the parts must forget their sizes and the layout must run before the repaint.
 * Colours are resolved against the widget at the time of painting.
 */
#include "features/remote/view/RemoteScreenWidgets.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <functional>
#include <optional>

#include "kit/CapsuleText.h"
#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "kit/SettingsKit.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/gui/Symbols.h"

namespace velnor::remote {

using ui::hw::TextLine;
using ui::hw::Tint;

namespace textstyle {
QFont make(double px, QFont::Weight weight, double letterSpacing) {
    return ui::hw::font::make(px, weight, letterSpacing);
}
QFont mono(double px) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Pixel sizes are whole numbers here, so a size of 11.5 becomes 11.
    f.setPixelSize(int(px));
    return f;
}
}  // namespace textstyle

namespace tones {
theme::ColorPair blue() {
    return settings::colors::blue();
}
theme::ColorPair cyan() {
    return settings::colors::cyan();
}
theme::ColorPair green() {
    return settings::colors::green();
}
theme::ColorPair orange() {
    return settings::colors::orange();
}
theme::ColorPair red() {
    return settings::colors::red();
}
}  // namespace tones

// --- DeviceTile ----------------------------------------------------------------------------------

namespace {

// The size rules of a widget as a layout reads them.
struct SizeRules {
    // A hint of -1 means that there is none, as for a plain QWidget. The limits below are likewise
    // those of a widget on which nothing was set.
    QSize hint{-1, -1};
    QSize minimumHint{-1, -1};
    QSize minimum{0, 0};
    QSize maximum{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QSizePolicy policy{QSizePolicy::Preferred, QSizePolicy::Preferred};
};

// A widget that never changes size.
SizeRules fixedRules(QSize size) {
    // The hints stay at -1 and the equal limits do the work: for 44 by 44, sizeHint() starts at
    // -1, stays there under the maximum and is lifted to 44 by the minimum.
    SizeRules rules;
    rules.minimum = size;
    rules.maximum = size;
    return rules;
}

// A one-line TextLine: as wide as its text, or as wide as it is given (it may narrow to nothing);
// always one line high.
SizeRules textRules(const QString& text, const QFont& font, bool hugging) {
    SizeRules rules;
    rules.hint = ui::hw::textLineSize(text, font);
    rules.minimumHint = hugging ? rules.hint : QSize(0, rules.hint.height());
    // Preferred carries the shrink flag, so minimumSize() takes the minimum hint's width of 0.
    // Fixed carries neither the shrink nor the grow flag, which holds a hugging text at its full
    // width and each text at its one line of height.
    rules.policy =
        QSizePolicy(hugging ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    return rules;
}

}  // namespace

// One painted part of the tile in the tile's layouts. It answers the layouts as a widget item
// answers for a widget with the same size rules, and takes the frame such a widget would take,
// so the tile looks as it would built of label widgets.
class DeviceTile::Part final : public QLayoutItem {
public:
    // Takes a function and not the rules themselves, because the texts and the font change during
    // the tile's life. After invalidate() the next question from a layout calls it again.
    Part(std::function<SizeRules()> rules, Qt::Alignment alignment)
        : QLayoutItem(alignment), source_(std::move(rules)) {}

    // Forgets the rules (the font changed).
    void invalidate() override { cached_.reset(); }

    QSize sizeHint() const override {
        const SizeRules& r = rules();
        QSize s = r.hint.expandedTo(r.minimumHint);
        // The minimum is applied last, so it wins over a smaller maximum.
        s = s.boundedTo(r.maximum).expandedTo(r.minimum);
        if (r.policy.horizontalPolicy() == QSizePolicy::Ignored)
            s.setWidth(0);
        if (r.policy.verticalPolicy() == QSizePolicy::Ignored)
            s.setHeight(0);
        return s;
    }

    QSize minimumSize() const override {
        const SizeRules& r = rules();
        // What the widget may shrink to: its minimum hint where its policy lets it shrink, else
        // its hint; an explicit minimum wins.
        const auto least = [](QSizePolicy::Policy p, int hint, int minimumHint) {
            if (p == QSizePolicy::Ignored)
                return 0;
            return (p & QSizePolicy::ShrinkFlag) ? minimumHint : std::max(hint, minimumHint);
        };
        QSize s(least(r.policy.horizontalPolicy(), r.hint.width(), r.minimumHint.width()),
                least(r.policy.verticalPolicy(), r.hint.height(), r.minimumHint.height()));
        s = s.boundedTo(r.maximum);
        // A minimum of 0 counts as not set. For the 44 by 44 symbol the hints give -1, and these
        // two steps raise both sides to 44.
        if (r.minimum.width() > 0)
            s.setWidth(r.minimum.width());
        if (r.minimum.height() > 0)
            s.setHeight(r.minimum.height());
        // Turns a hint of -1 that nothing has raised into 0, so that no layout gets a negative
        // size.
        return s.expandedTo(QSize(0, 0));
    }

    QSize maximumSize() const override {
        const SizeRules& r = rules();
        const Qt::Alignment a = alignment();
        // An aligned widget takes no more than it wants, so the room around it is unbounded.
        if ((a & Qt::AlignHorizontal_Mask) && (a & Qt::AlignVertical_Mask))
            return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
        QSize s = r.maximum;
        const QSize hint = r.hint.expandedTo(r.minimumHint).expandedTo(r.minimum);
        // Without the grow flag a part stops at its hint. The status text is Fixed across, so its
        // width ends at the text and the stretches beside it take the rest. The name is Preferred
        // across and may fill the column, but its Fixed height stops at one line.
        if (s.width() == QWIDGETSIZE_MAX && !(a & Qt::AlignHorizontal_Mask) &&
            !(r.policy.horizontalPolicy() & QSizePolicy::GrowFlag))
            s.setWidth(hint.width());
        if (s.height() == QWIDGETSIZE_MAX && !(a & Qt::AlignVertical_Mask) &&
            !(r.policy.verticalPolicy() & QSizePolicy::GrowFlag))
            s.setHeight(hint.height());
        if (a & Qt::AlignHorizontal_Mask)
            s.setWidth(QLAYOUTSIZE_MAX);
        if (a & Qt::AlignVertical_Mask)
            s.setHeight(QLAYOUTSIZE_MAX);
        return s;
    }

    Qt::Orientations expandingDirections() const override {
        // On an axis with an alignment the part keeps its own size within the cell, so it must not
        // ask for spare room there, whatever its policy says.
        Qt::Orientations e = rules().policy.expandingDirections();
        if (alignment() & Qt::AlignHorizontal_Mask)
            e &= ~Qt::Horizontal;
        if (alignment() & Qt::AlignVertical_Mask)
            e &= ~Qt::Vertical;
        return e;
    }

    // Layouts skip an empty item. A part counts even when its text is empty, so it keeps its place
    // and the spacing next to it.
    bool isEmpty() const override { return false; }

    void setGeometry(const QRect& cell) override {
        const SizeRules& r = rules();
        const Qt::Alignment a = alignment();
        // An unaligned axis fills the cell up to the maximum. An aligned one is cut further down
        // to the preferred size, and the position is worked out from what remains.
        QSize s = cell.size().boundedTo(maximumSize());
        if (a & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) {
            const QSize preferred = sizeHint();
            if (a & Qt::AlignHorizontal_Mask)
                s.setWidth(std::min(s.width(), preferred.width()));
            if (a & Qt::AlignVertical_Mask)
                s.setHeight(std::min(s.height(), preferred.height()));
        }
        // Unaligned or narrower than the cell: centred (left to right only).
        int x = cell.x();
        int y = cell.y();
        // The 44 px symbol in a cell 100 wide is neither left nor right aligned, so it starts (100
        // - 44) / 2 = 28 px into the cell.
        if (a & Qt::AlignRight)
            x += cell.width() - s.width();
        else if (!(a & Qt::AlignLeft))
            x += (cell.width() - s.width()) / 2;
        if (a & Qt::AlignBottom)
            y += cell.height() - s.height();
        else if (!(a & Qt::AlignTop))
            y += (cell.height() - s.height()) / 2;
        // A widget keeps to its own minimum and maximum whatever frame it is given.
        frame_ = QRect(QPoint(x, y), s.boundedTo(r.maximum).expandedTo(r.minimum));
    }

    // Null until a layout has placed the part; the tile's painting skips such a frame.
    QRect geometry() const override { return frame_; }

private:
    // Measured once, as a widget item keeps its widget's sizes until told they changed.
    const SizeRules& rules() const {
        if (!cached_)
            cached_ = source_();
        return *cached_;
    }

    std::function<SizeRules()> source_;
    // Mutable because the layouts ask for sizes through const methods, and the first question
    // after an invalidate() fills it.
    mutable std::optional<SizeRules> cached_;
    QRect frame_;
};

DeviceTile::DeviceTile(const RemoteDevice& device, const Tint& accent,
                       const monitorscreen::DotLine& status, const theme::ThemeService* theme,
                       QWidget* parent)
    : ui::SoftTile(14, parent),
      device_(device),
      accent_(accent),
      name_(monitorscreen::oneLine(device.name)),
      model_(monitorscreen::oneLine(device.modelName)),
      status_(status),
      statusColor_(status.tone == monitorscreen::Tone::green ? tones::green()
                                                             : ui::secondaryLabelColor()),
      theme_(theme),
      nameFont_(textstyle::make(textstyle::kCallout, QFont::DemiBold)),
      modelFont_(textstyle::make(textstyle::kCaption)),
      statusFont_(textstyle::make(textstyle::kCaption2, QFont::Medium)) {
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("deviceTile"));
    // The symbol over the two names over the status line, centred in the card.
    auto* column = new QVBoxLayout(this);
    // The shadow's room is added to the padding, so the 16 px count from the card's edge and not
    // from the widget's.
    column->setContentsMargins(shadowMargins() + QMargins(16, 16, 16, 16));
    column->setSpacing(10);
    // This stretch and the equal one at the end share the spare height, which centres the content.
    column->addStretch(1);

    // The layout takes ownership of its items. The pointers kept in the tile are for painting and
    // invalidating, and must not be deleted by it.
    symbolPart_ = new Part([] { return fixedRules(QSize(44, 44)); }, Qt::AlignHCenter);
    column->addItem(symbolPart_);

    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    // The function reads name_ when it is called, so new texts have to be stored before the part
    // is invalidated. Without an alignment the part gets the full column width, and the text is
    // centred when it is painted.
    namePart_ = new Part([this] { return textRules(name_, resolved(nameFont_), false); }, {});
    modelPart_ = new Part([this] { return textRules(model_, resolved(modelFont_), false); }, {});
    names->addItem(namePart_);
    names->addItem(modelPart_);
    column->addLayout(names);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(5);
    statusRow->addStretch(1);
    dotPart_ = new Part([] { return fixedRules(QSize(6, 6)); }, Qt::AlignVCenter);
    statusRow->addItem(dotPart_);
    // This text hugs its width, so the dot stays 5 px before it and the two stretches centre the
    // pair as one.
    statusPart_ = new Part([this] { return textRules(status_.text, resolved(statusFont_), true); },
                           Qt::AlignVCenter);
    statusRow->addItem(statusPart_);
    statusRow->addStretch(1);
    column->addLayout(statusRow);
    column->addStretch(1);
    setAccessibleName(device.name);
}

DeviceTile::~DeviceTile() = default;

void DeviceTile::setDevice(const RemoteDevice& device, const Tint& accent,
                           const monitorscreen::DotLine& status) {
    const QString name = monitorscreen::oneLine(device.name);
    const QString model = monitorscreen::oneLine(device.modelName);
    // All comparisons come before anything is stored, since they need the old values. Texts are
    // compared in their one-line form, the form that is drawn.
    const bool texts = name != name_ || model != model_ || status.text != status_.text;
    const bool sameAccent = accent.kind == accent_.kind && accent.key == accent_.key &&
                            accent.fixed == accent_.fixed && accent.opacity == accent_.opacity;
    const bool look =
        texts || device.sfSymbol != device_.sfSymbol || !sameAccent || status.tone != status_.tone;
    // Stored even when nothing visible changed, so that fields which are not drawn stay current
    // without a repaint.
    device_ = device;
    if (!look)
        return;
    accent_ = accent;
    name_ = name;
    model_ = model;
    status_ = status;
    statusColor_ =
        status.tone == monitorscreen::Tone::green ? tones::green() : ui::secondaryLabelColor();
    setAccessibleName(device.name);
    // Only texts change the size of a part. A new symbol, accent or tone fits the fixed boxes of
    // 44 and 6 px, so the repaint below is enough for it.
    if (texts) {
        for (Part* part : {namePart_, modelPart_, statusPart_})
            part->invalidate();
        if (QLayout* l = layout()) {
            l->invalidate();
            // Places the parts at once and not at a later layout event, so the repaint finds
            // frames that fit the new texts.
            l->activate();
        }
    }
    update();
}

void DeviceTile::changeEvent(QEvent* event) {
    // The texts are measured in the tile's font.
    if (event->type() == QEvent::FontChange) {
        for (Part* part : {namePart_, modelPart_, statusPart_})
            part->invalidate();
    }
    // The cached sizes are dropped first, so a measurement made during the base class's handling
    // already uses the new font.
    SoftTile::changeEvent(event);
}

void DeviceTile::paintEvent(QPaintEvent* event) {
    // The card comes first, since the parts are painted over it.
    SoftTile::paintEvent(event);
    // Each part starts from a fresh painter clipped to its frame, as a widget's paint would.
    const auto paintPart = [this](const Part* part, const auto& paint) {
        const QRect frame = part->geometry();
        // Empty before the first layout, or when a text has been narrowed to nothing.
        if (frame.isEmpty())
            return;
        QPainter p(this);
        p.translate(frame.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), frame.size()));
        paint(p, QRectF(QPointF(0, 0), QSizeF(frame.size())));
    };
    paintPart(symbolPart_, [this](QPainter& p, const QRectF& area) {
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the middle of the part. The 38 px symbol then leaves 3 px free on
        // each side of its 44 px box.
        p.translate(area.width() / 2.0, area.height() / 2.0);
        constexpr double kSymbolSize = 38;
        platform::Symbols::paint(
            p, QRectF(-kSymbolSize / 2, -kSymbolSize / 2, kSymbolSize, kSymbolSize),
            device_.sfSymbol, accent_.resolve(*this, theme_));
    });
    const auto text = [this](const QString& shown, const QFont& base, const Tint& tint,
                             Qt::Alignment alignment, double minimumScale) {
        // Everything is captured by value, so the returned painter does not depend on the
        // arguments of this call. The font goes through resolved() just as it does when the parts
        // are measured; otherwise a text would not fit its frame.
        return [=, this](QPainter& p, const QRectF& area) {
            p.setRenderHint(QPainter::TextAntialiasing);
            ui::hw::paintTextLine(p, area, shown, resolved(base),
                                  tint.resolveText(*this, theme_, resolved(base)), alignment,
                                  minimumScale);
        };
    };
    paintPart(namePart_,
              text(name_, nameFont_, Tint::primary(), Qt::AlignHCenter | Qt::AlignVCenter, 0.85));
    paintPart(modelPart_,
              text(model_, modelFont_, Tint::secondary(), Qt::AlignHCenter | Qt::AlignVCenter, 1));
    paintPart(dotPart_, [this](QPainter& p, const QRectF& area) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::resolveColor(*this, statusColor_));
        p.drawEllipse(area);
    });
    // Aligned left because the frame is already as wide as the text; the row's stretches do the
    // centring. It takes the same colour as the dot.
    paintPart(statusPart_, text(status_.text, statusFont_, Tint::of(statusColor_),
                                Qt::AlignLeft | Qt::AlignVCenter, 1));
}

// Makes the card square, not the widget: the side margins come off the width and the top and
// bottom ones are added. With margins of 10, 10, 10 and 14 (left, right, top, bottom), a width of
// 200 gives 180 + 24 = 204.
int DeviceTile::heightForWidth(int width) const {
    const QMargins m = shadowMargins();
    return width - m.left() - m.right() + m.top() + m.bottom();
}

QMenu* DeviceTile::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* remove = menu->addAction(QStringLiteral("Remove Device"));
    remove->setObjectName(QStringLiteral("removeDevice"));
    remove->setIcon(platform::Symbols::icon(QStringLiteral("minus.circle"),
                                            ui::resolveColor(*this, tones::red())));
    // The menu removes nothing itself; the choice is passed on as the tile's signal. The icon's
    // colour is fixed when the menu is made, and openMenu() makes a new one each time.
    connect(remove, &QAction::triggered, this, &DeviceTile::removeRequested);
    return menu;
}

void DeviceTile::mousePressEvent(QMouseEvent* event) {
    // Also clears the flag for another button or a press outside the card, so a right press never
    // leads to an activation.
    pressed_ = event->button() == Qt::LeftButton && tileRect().contains(event->position());
    event->accept();
}

void DeviceTile::mouseReleaseEvent(QMouseEvent* event) {
    const bool hit =
        pressed_ && event->button() == Qt::LeftButton && tileRect().contains(event->position());
    // The state is reset before the signal goes out, and nothing here touches the tile after its
    // handlers have run.
    pressed_ = false;
    event->accept();
    if (hit)
        emit activated();
}

void DeviceTile::openMenu(const QPoint& globalPos) {
    // Closing also deletes the old menu, through the attribute set below, so a second request
    // replaces the first menu.
    if (menu_)
        menu_->close();
    QMenu* menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    // Told once the menu's choice has run: the list may then drop a tile it kept for the menu.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        // The menu hides before the chosen action is triggered. Queuing the signal puts it off
        // until control is back in the event loop, after the choice.
        QMetaObject::invokeMethod(this, &DeviceTile::menuClosed, Qt::QueuedConnection);
    });
    // Returns at once while the menu stays open, which is why the menu is kept in menu_.
    menu->popup(globalPos);
}

QMenu* DeviceTile::openMenuWidget() const {
    return menu_;
}

bool DeviceTile::isMenuOpen() const {
    // A closed menu is deleted a little later, so its existence alone does not mean that it is
    // open.
    return menu_ && menu_->isVisible();
}

void DeviceTile::contextMenuEvent(QContextMenuEvent* event) {
    openMenu(event->globalPos());
    event->accept();
}

// --- CapsuleButton -------------------------------------------------------------------------------

CapsuleButton::CapsuleButton(const QString& text, const Tint& tint,
                             const theme::ThemeService* theme, QWidget* parent)
    : QAbstractButton(parent), tint_(tint), theme_(theme) {
    setText(text);
    setFont(textstyle::make(textstyle::kCaption, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key and not by a click, so clicking does not bring up the focus ring.
    setFocusPolicy(Qt::TabFocus);
}

QSize CapsuleButton::sizeHint() const {
    const QFontMetricsF fm(font());
    // Fractions are rounded up so that the text is not cut, then 10 px are added at each side and
    // 5 above and below. A text 47.3 px wide gives 48 + 20 = 68.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 20,
                 int(std::ceil(fm.height())) + 10);
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double fillOpacity = isDown() ? 0.2 : 0.1;
    QColor fill = tint_.resolve(*this, theme_);
    // Scales the tint's own alpha instead of replacing it: a tint at 0.5 is filled at 0.05, or at
    // 0.1 while pressed.
    fill.setAlphaF(float(fill.alphaF() * fillOpacity));
    // The text colour is worked out for the same opacity as the fill, so it follows the stronger
    // fill of a pressed button.
    ui::paintCapsuleText(p, QRectF(rect()), fill,
                         tint_.resolveTextOnOwnTint(*this, theme_, font(), fillOpacity), font(),
                         text());
    // The ring lies 1 px inside the edge, and its radius shrinks by the same 1 px to stay parallel
    // to the capsule: at a height of 24 it is 22 high with a radius of 11.
    if (hasFocus())
        ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, *this);
}

// --- DisclosureHeader ----------------------------------------------------------------------------

DisclosureHeader::DisclosureHeader(const QString& symbol, const QString& title, bool expanded,
                                   QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setText(title);
    // The checked state is the expanded state, so a click flips both and no separate flag is kept.
    setCheckable(true);
    setChecked(expanded);
    setFont(textstyle::make(textstyle::kCaption, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
}

QSize DisclosureHeader::sizeHint() const {
    const QFontMetricsF fm(font());
    // Chevron 14, gap 4, symbol 14 and gap 5 make 37. paintEvent() uses the same sums as its
    // offsets of 18 and 37, so both must change together.
    return QSize(14 + 4 + 14 + 5 + int(std::ceil(fm.horizontalAdvance(text()))),
                 std::max(16, int(std::ceil(fm.height()))));
}

void DisclosureHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The symbols and the title in the secondary grey's readable form.
    const QColor color = ui::textColor(*this, ui::secondaryLabelColor(), font());
    const double mid = height() / 2.0;
    platform::Symbols::paint(
        p, QRectF(0, mid - 7, 14, 14),
        isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), color);
    platform::Symbols::paint(p, QRectF(18, mid - 7, 14, 14), symbol_, color);
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(37, 0, width() - 37, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus())
        ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 4, *this);
}

// --- FilledBox -----------------------------------------------------------------------------------

FilledBox::FilledBox(const theme::ColorPair& fill, double fillOpacity, double radius, bool border,
                     QWidget* parent)
    : QWidget(parent), fill_(fill), fillOpacity_(fillOpacity), radius_(radius), border_(border) {}

void FilledBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 0.5 px border lies outside the path, so an inset of 0.25 keeps it within the
    // widget. The inset is the same without a border.
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    p.setPen(border_ ? QPen(ui::resolveColor(*this, ui::primaryLabelColor(), 0.07), 0.5)
                     : Qt::NoPen);
    p.setBrush(ui::resolveColor(*this, fill_, fillOpacity_));
    p.drawRoundedRect(r, radius_, radius_);
}

// --- NumberBadge ---------------------------------------------------------------------------------

NumberBadge::NumberBadge(int number, double size, const theme::ColorPair& color, QWidget* parent)
    : QWidget(parent), number_(number), color_(color) {
    // Equal sides make the ellipse a circle. A fraction is cut off, so 18.5 gives 18.
    setFixedSize(int(size), int(size));
}

void NumberBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::resolveColor(*this, color_, 0.18));
    p.drawEllipse(QRectF(rect()));
    const QFont f = textstyle::make(textstyle::kCaption2, QFont::Bold);
    // The number's colour is worked out against the same 0.18 tint as the circle behind it; the
    // two values have to stay equal.
    p.setPen(ui::textColorOnTint(*this, color_, color_, 0.18, f));
    p.setFont(f);
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(number_));
}

// --- GradientSymbol ------------------------------------------------------------------------------

GradientSymbol::GradientSymbol(const QString& symbol, double size, const theme::ColorPair& from,
                               const theme::ColorPair& to, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), from_(from), to_(to) {
    // Rounded up, so a symbol of 17.5 px gets a box of 18 and is not clipped.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void GradientSymbol::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Runs from the top-left to the bottom-right corner of the widget, not of the glyph.
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, ui::resolveColor(*this, from_));
    gradient.setColorAt(1, ui::resolveColor(*this, to_));
    // Text is drawn with the pen and not the brush, so the gradient has to be the pen's brush to
    // colour the glyph.
    p.setPen(QPen(QBrush(gradient), 1));
    p.setFont(platform::Symbols::font(size_));
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString(platform::Symbols::glyph(symbol_)));
}

}  // namespace velnor::remote
