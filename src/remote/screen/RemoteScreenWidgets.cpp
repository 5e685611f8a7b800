/*
 * Builds and paints the widgets of the remote device screen. DeviceTile is composed of child
 * widgets from a device and a status line decided beforehand, and it reports clicks and removal
 * through signals without acting on them itself. The buttons, boxes, badges and symbols after it
 * paint themselves, and they resolve their colours inside paintEvent() instead of storing the
 * resolved result. Sizes given in sizeHint() and offsets used in paintEvent() belong together and
 * have to change together.
 */
#include "remote/screen/RemoteScreenWidgets.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "dashboard/TileBuildingBlocks.h"
#include "platform/gui/Symbols.h"
#include "settings/SettingsKit.h"
#include "theme/components/CapsuleText.h"
#include "theme/components/KitColors.h"

namespace velnor::remote {

using ui::hw::TextLine;
using ui::hw::Tint;

namespace textstyle {
QFont make(double px, QFont::Weight weight, double letterSpacing) {
    return ui::hw::font::make(px, weight, letterSpacing);
}
QFont mono(double px) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Pixel sizes are whole numbers, so a fraction is cut off: 12.9 becomes 12.
    f.setPixelSize(int(px));
    return f;
}
}  // namespace textstyle

namespace tones {
theme::ColorPair page() {
    return theme::ColorPair(0xFFFFFFu, 0x161518u);
}
theme::ColorPair blue() {
    // This and the tones below come from the settings palette, so a change there also changes this
    // screen.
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

DeviceTile::DeviceTile(const RemoteDevice& device, const Tint& accent,
                       const monitorscreen::DotLine& status, const theme::ThemeService* theme,
                       QWidget* parent)
    : ui::SoftTile(14, parent), id_(device.id) {
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("deviceTile"));
    auto* column = new QVBoxLayout(this);
    // The shadow is drawn inside the widget's own bounds, so its margins are added to the 16 of
    // padding to keep the content on the tile's face.
    column->setContentsMargins(shadowMargins() + QMargins(16, 16, 16, 16));
    column->setSpacing(10);
    // This stretch and the equal one at the end keep the content centred vertically when the tile
    // is taller than it needs.
    column->addStretch(1);

    auto* symbol = ui::hw::symbolView(device.sfSymbol, 38, accent, theme, QSize(44, 44), this);
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    // Name and model are texts from another device, so line breaks in them are flattened before
    // they reach a one-line label.
    auto* name = new TextLine(monitorscreen::oneLine(device.name),
                              textstyle::make(textstyle::kCallout, QFont::DemiBold),
                              Tint::primary(), theme, this);
    name->setObjectName(QStringLiteral("tileName"));
    name->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    name->setMinimumScale(0.85);
    auto* model =
        new TextLine(monitorscreen::oneLine(device.modelName), textstyle::make(textstyle::kCaption),
                     Tint::secondary(), theme, this);
    model->setObjectName(QStringLiteral("tileModel"));
    model->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    names->addWidget(name);
    names->addWidget(model);
    column->addLayout(names);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(5);
    // Green is the one tone told apart here; any other tone is shown in the secondary label
    // colour. Dot and text share the result.
    const theme::ColorPair statusColor =
        status.tone == monitorscreen::Tone::green ? tones::green() : ui::secondaryLabelColor();
    statusRow->addStretch(1);
    statusRow->addWidget(new ui::ColorDot(6, statusColor, this), 0, Qt::AlignVCenter);
    auto* statusText =
        new TextLine(status.text, textstyle::make(textstyle::kCaption2, QFont::Medium),
                     Tint::of(statusColor), theme, this);
    statusText->setObjectName(QStringLiteral("tileStatus"));
    statusText->setHugging(true);
    statusRow->addWidget(statusText, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    column->addLayout(statusRow);
    column->addStretch(1);
    setAccessibleName(device.name);
}

// Makes the tile's face square, not the widget: the side margins are taken off and the top and
// bottom ones added. With side margins of 10 and 10, top 8 and bottom 14, a width of 200 gives a
// face of 180 and a height of 202.
int DeviceTile::heightForWidth(int width) const {
    const QMargins m = shadowMargins();
    return width - m.left() - m.right() + m.top() + m.bottom();
}

// The menu belongs to the given parent, and its action is forwarded as removeRequested(). The tile
// does not remove anything itself.
QMenu* DeviceTile::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* remove = menu->addAction(QStringLiteral("Remove Device"));
    remove->setObjectName(QStringLiteral("removeDevice"));
    // 32 pixels at a ratio of 2 make a 16 by 16 drawing area, which is the rectangle painted
    // below. The fill is needed because a new pixmap starts with undefined content.
    QPixmap glyph(32, 32);
    glyph.setDevicePixelRatio(2);
    glyph.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is copied into the icon.
        QPainter painter(&glyph);
        platform::Symbols::paint(painter, QRectF(0, 0, 16, 16), QStringLiteral("minus.circle"),
                                 ui::resolveColor(tones::red()));
    }
    remove->setIcon(QIcon(glyph));
    connect(remove, &QAction::triggered, this, &DeviceTile::removeRequested);
    return menu;
}

void DeviceTile::mousePressEvent(QMouseEvent* event) {
    // A press on the shadow around the face does not count, and pressing another button while the
    // left one is held cancels the click.
    pressed_ = event->button() == Qt::LeftButton && tileRect().contains(event->position());
    event->accept();
}

void DeviceTile::mouseReleaseEvent(QMouseEvent* event) {
    const bool hit =
        pressed_ && event->button() == Qt::LeftButton && tileRect().contains(event->position());
    // The click state is cleared and the event accepted before the signal goes out, so a slot that
    // changes the screen meets a finished click. Nothing of the tile is used here after the emit.
    pressed_ = false;
    event->accept();
    if (hit)
        emit activated();
}

void DeviceTile::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu(this);
    // popup() returns at once, so the menu must outlive this call. Deleting it on close keeps used
    // menus from piling up under the tile.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// --- CapsuleButton -------------------------------------------------------------------------------

CapsuleButton::CapsuleButton(const QString& text, const Tint& tint,
                             const theme::ThemeService* theme, QWidget* parent)
    : QAbstractButton(parent), tint_(tint), theme_(theme) {
    setText(text);
    setFont(textstyle::make(textstyle::kCaption, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // The button is reached with the Tab key, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

QSize CapsuleButton::sizeHint() const {
    const QFontMetricsF fm(font());
    // Rounded up so the text is not cut: an advance of 61.2 gives 62 + 20 = 82.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 20,
                 int(std::ceil(fm.height())) + 10);
}

void CapsuleButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor ink = tint_.resolve(theme_);
    QColor fill = ink;
    // The factor multiplies the tint's own alpha, so a half-transparent tint of 0.5 gets a fill of
    // 0.05, or 0.1 while pressed.
    fill.setAlphaF(float(fill.alphaF() * (isDown() ? 0.2 : 0.1)));
    ui::paintCapsuleText(p, QRectF(rect()), fill, ink, font(), text());
}

// --- DisclosureHeader ----------------------------------------------------------------------------

DisclosureHeader::DisclosureHeader(const QString& symbol, const QString& title, bool expanded,
                                   QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setText(title);
    // The checked state is the expanded state: the base class flips it on a click, and the chevron
    // is chosen from it.
    setCheckable(true);
    setChecked(expanded);
    setFont(textstyle::make(textstyle::kCaption, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
}

QSize DisclosureHeader::sizeHint() const {
    const QFontMetricsF fm(font());
    // Chevron 14, gap 4, symbol 14, gap 5: the sum of 37 is where paintEvent() starts the text,
    // and 18 is where it puts the symbol. The minimum height of 16 leaves room for the 14-high
    // icons.
    return QSize(14 + 4 + 14 + 5 + int(std::ceil(fm.horizontalAdvance(text()))),
                 std::max(16, int(std::ceil(fm.height()))));
}

void DisclosureHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = ui::resolveColor(ui::secondaryLabelColor());
    const double mid = height() / 2.0;
    platform::Symbols::paint(
        p, QRectF(0, mid - 7, 14, 14),
        isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), color);
    platform::Symbols::paint(p, QRectF(18, mid - 7, 14, 14), symbol_, color);
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(37, 0, width() - 37, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- FilledBox -----------------------------------------------------------------------------------

FilledBox::FilledBox(const theme::ColorPair& fill, double fillOpacity, double radius, bool border,
                     QWidget* parent)
    : QWidget(parent), fill_(fill), fillOpacity_(fillOpacity), radius_(radius), border_(border) {}

void FilledBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 0.5 wide pen reaches 0.25 to either side of its path, so this inset keeps the whole border
    // inside the widget. It applies without a border too, so the filled shape differs only by the
    // stroke.
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    p.setPen(border_ ? QPen(ui::resolveColor(ui::primaryLabelColor(), 0.07), 0.5) : Qt::NoPen);
    p.setBrush(ui::resolveColor(fill_, fillOpacity_));
    p.drawRoundedRect(r, radius_, radius_);
}

// --- NumberBadge ---------------------------------------------------------------------------------

NumberBadge::NumberBadge(int number, double size, const theme::ColorPair& color, QWidget* parent)
    : QWidget(parent), number_(number), color_(color) {
    // Width and height are equal, which makes the ellipse below a circle. A fractional size is cut
    // to whole units.
    setFixedSize(int(size), int(size));
}

void NumberBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The disc is a faint wash of the same colour that the number is then drawn in at full
    // strength.
    p.setBrush(ui::resolveColor(color_, 0.18));
    p.drawEllipse(QRectF(rect()));
    p.setPen(ui::resolveColor(color_));
    p.setFont(textstyle::make(textstyle::kCaption2, QFont::Bold));
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(number_));
}

// --- GradientSymbol ------------------------------------------------------------------------------

GradientSymbol::GradientSymbol(const QString& symbol, double size, const theme::ColorPair& from,
                               const theme::ColorPair& to, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), from_(from), to_(to) {
    // Rounded up so that a fractional size still fits its glyph: 20.5 gives a widget of 21 by 21.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

void GradientSymbol::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, ui::resolveColor(from_));
    gradient.setColorAt(1, ui::resolveColor(to_));
    // Text is drawn with the pen, so putting the gradient into the pen's brush colours the glyph
    // itself. The gradient runs from the widget's top left corner to its bottom right, not along
    // the glyph's outline.
    p.setPen(QPen(QBrush(gradient), 1));
    p.setFont(platform::Symbols::font(size_));
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString(platform::Symbols::glyph(symbol_)));
}

}  // namespace velnor::remote
