#include "kit/GlassCapsuleSwitcher.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "theme/Contrast.h"

namespace velnor::ui {

namespace {

constexpr SpringParams kSelectionSpring{0.45, 0.825};
constexpr SpringParams kScaleSpring{0.25, 1.0};
constexpr SpringParams kHoverSpring{0.15, 1.0};
constexpr double kDragScale = 1.04;
constexpr double kDragThreshold = 2;
constexpr double kLabelSize = 13;
// The track and the highlight under the pointer: the primary label colour at these opacities.
constexpr double kTrackOpacity = 0.08;
constexpr double kHoverOpacity = 0.06;
// Room kept clear at each side of a label, so neighbouring labels never touch.
constexpr double kLabelPadding = 6;

QPainterPath capsulePath(const QRectF& r) {
    QPainterPath path;
    const double radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// One adjustable element: its value is the selected label, increase and decrease step through
// the options, and the labels inside are not separate elements.
class SwitcherAccessible final : public QAccessibleWidget {
public:
    explicit SwitcherAccessible(GlassCapsuleSwitcher* w)
        : QAccessibleWidget(w, QAccessible::Slider) {}

    GlassCapsuleSwitcher* switcher() const { return static_cast<GlassCapsuleSwitcher*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return switcher()->labelFor(switcher()->selection());
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QStringList actionNames() const override {
        return {QAccessibleActionInterface::increaseAction(),
                QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::increaseAction())
            switcher()->adjust(+1);
        else if (name == QAccessibleActionInterface::decreaseAction())
            switcher()->adjust(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* switcherAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(GlassCapsuleSwitcher::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new SwitcherAccessible(static_cast<GlassCapsuleSwitcher*>(object));
    return nullptr;
}

}  // namespace

double CapsuleLayout::segmentWidth() const {
    return (width - 2 * inset) / std::max(count, 1);
}

double CapsuleLayout::thumbOffset(int selectedIndex, std::optional<double> dragX) const {
    const double s = segmentWidth();
    if (!dragX)
        return inset + s * selectedIndex;
    return std::min(std::max(*dragX - s / 2, inset), width - inset - s);
}

std::optional<int> CapsuleLayout::optionIndexAt(double x) const {
    const double s = segmentWidth();
    if (count <= 0 || !(s > 0) || !std::isfinite(x))
        return std::nullopt;
    const double i = std::floor((x - inset) / s);
    return int(std::clamp(i, 0.0, double(count - 1)));
}

std::optional<int> CapsuleLayout::hoverIndexAt(double x) const {
    const double s = segmentWidth();
    if (count <= 0 || !(s > 0) || !std::isfinite(x))
        return std::nullopt;
    const double i = std::floor((x - inset) / s);
    if (i < 0 || i >= count)
        return std::nullopt;
    return int(i);
}

GlassCapsuleSwitcher::GlassCapsuleSwitcher(const QVariantList& options, const QVariant& selection,
                                           LabelFunction label, const theme::ColorPair& accent,
                                           double width, double controlHeight, double inset,
                                           QWidget* parent)
    : QWidget(parent),
      options_(options),
      selection_(selection),
      label_(std::move(label)),
      accent_(accent),
      width_(width),
      height_(controlHeight),
      inset_(inset),
      thumbX_(new SpringAnimation(
          kSelectionSpring, [this](double) { update(); }, this)),
      scale_(new SpringAnimation(
          kScaleSpring, [this](double) { update(); }, this)),
      hoverOpacity_(new SpringAnimation(
          kHoverSpring, [this](double) { update(); }, this)),
      hoverX_(new SpringAnimation(
          kHoverSpring, [this](double) { update(); }, this)) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(switcherAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setFixedSize(sizeHint());
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    scale_->jumpTo(1);
    hoverOpacity_->jumpTo(0);
    thumbX_->jumpTo(thumbTargetX());
}

GlassCapsuleSwitcher::~GlassCapsuleSwitcher() = default;

QSize GlassCapsuleSwitcher::sizeHint() const {
    return QSize(int(std::ceil(std::max(0.0, width_))), int(std::ceil(std::max(0.0, height_))));
}

QString GlassCapsuleSwitcher::labelFor(const QVariant& option) const {
    return label_ ? label_(option) : option.toString();
}

CapsuleLayout GlassCapsuleSwitcher::layoutMetrics() const {
    return CapsuleLayout{width_, height_, inset_, int(options_.size())};
}

int GlassCapsuleSwitcher::selectedIndex() const {
    const qsizetype i = options_.indexOf(selection_);
    return i < 0 ? 0 : int(i);
}

double GlassCapsuleSwitcher::thumbTargetX() const {
    return layoutMetrics().thumbOffset(selectedIndex(), dragX_);
}

double GlassCapsuleSwitcher::displayedThumbX() const {
    return thumbX_->value();
}

double GlassCapsuleSwitcher::thumbScale() const {
    return scale_->value();
}

bool GlassCapsuleSwitcher::isAnimating() const {
    return thumbX_->state() == QAbstractAnimation::Running ||
           scale_->state() == QAbstractAnimation::Running ||
           hoverOpacity_->state() == QAbstractAnimation::Running ||
           hoverX_->state() == QAbstractAnimation::Running;
}

bool GlassCapsuleSwitcher::hoverHighlightShown() const {
    return hoveredIndex_ && *hoveredIndex_ != selectedIndex() && !dragX_;
}

void GlassCapsuleSwitcher::setOptions(const QVariantList& options) {
    if (options_ == options)
        return;
    options_ = options;
    hoveredIndex_.reset();
    hoverOpacity_->jumpTo(0);
    moveThumbToSelection();
    update();
}

void GlassCapsuleSwitcher::setSelection(const QVariant& selection) {
    if (selection_ == selection)
        return;
    const int before = selectedIndex();
    selection_ = selection;
    QAccessibleValueChangeEvent event(this, labelFor(selection_));
    QAccessible::updateAccessibility(&event);
    emit selectionChanged(selection_);
    if (selectedIndex() != before)
        moveThumbToSelection();
    refreshHoverHighlight();
}

void GlassCapsuleSwitcher::setAccent(const theme::ColorPair& accent) {
    if (accent_ == accent)
        return;
    accent_ = accent;
    update();
}

void GlassCapsuleSwitcher::setMetrics(double width, double controlHeight, double inset) {
    width_ = width;
    height_ = controlHeight;
    inset_ = inset;
    setFixedSize(sizeHint());
    thumbX_->jumpTo(thumbTargetX());
    update();
}

void GlassCapsuleSwitcher::writeSelection(const QVariant& option) {
    // The control writes only a choice that differs from the current one.
    if (option != selection_)
        setSelection(option);
}

void GlassCapsuleSwitcher::moveThumbToSelection() {
    const double target = thumbTargetX();
    // While a drag moves the thumb it follows the pointer without lag.
    if (dragX_ || reduceMotion(*this) || !isVisible())
        thumbX_->jumpTo(target);
    else
        thumbX_->animateTo(target);
}

void GlassCapsuleSwitcher::selectOption(double x) {
    const auto i = layoutMetrics().optionIndexAt(x);
    if (!i)
        return;
    writeSelection(options_.at(*i));
}

void GlassCapsuleSwitcher::setHoveredIndex(std::optional<int> index) {
    if (hoveredIndex_ == index)
        return;
    hoveredIndex_ = index;
    refreshHoverHighlight();
}

void GlassCapsuleSwitcher::refreshHoverHighlight() {
    const bool shown = hoverHighlightShown();
    const bool animate = !reduceMotion(*this) && isVisible();
    if (shown) {
        const double x = inset_ + layoutMetrics().segmentWidth() * *hoveredIndex_;
        // A highlight that is appearing starts where it will be; one already shown slides.
        if (animate && hoverOpacity_->value() > 0)
            hoverX_->animateTo(x);
        else
            hoverX_->jumpTo(x);
    }
    if (animate)
        hoverOpacity_->animateTo(shown ? 1 : 0);
    else
        hoverOpacity_->jumpTo(shown ? 1 : 0);
    update();
}

void GlassCapsuleSwitcher::updateHover(std::optional<double> x) {
    if (!x) {
        setHoveredIndex(std::nullopt);
        return;
    }
    if (dragX_) {
        setHoveredIndex(std::nullopt);
        return;
    }
    setHoveredIndex(layoutMetrics().hoverIndexAt(*x));
}

void GlassCapsuleSwitcher::dragChanged(QPointF location, QPointF translation) {
    if (!dragX_ && std::abs(translation.x()) < kDragThreshold &&
        std::abs(translation.y()) < kDragThreshold)
        return;  // a click's jitter does not start a drag
    const bool starting = !dragX_;
    dragX_ = location.x();
    if (starting)
        refreshHoverHighlight();
    selectOption(location.x());
    thumbX_->jumpTo(thumbTargetX());
    update();
}

void GlassCapsuleSwitcher::dragEnded(QPointF location) {
    if (!dragX_) {
        selectOption(location.x());
        return;
    }
    dragX_.reset();
    moveThumbToSelection();
    refreshHoverHighlight();
}

void GlassCapsuleSwitcher::draggingChanged(bool dragging) {
    if (dragging || !dragX_)
        return;
    // Cancelled without an end: the thumb springs back onto the selected segment.
    dragX_.reset();
    moveThumbToSelection();
    refreshHoverHighlight();
}

void GlassCapsuleSwitcher::setDragging(bool dragging) {
    if (isDragging_ == dragging)
        return;
    isDragging_ = dragging;
    const double scale = dragging && !reduceMotion(*this) ? kDragScale : 1.0;
    if (reduceMotion(*this) || !isVisible())
        scale_->jumpTo(scale);
    else
        scale_->animateTo(scale);
    draggingChanged(dragging);
    update();
}

void GlassCapsuleSwitcher::adjust(int step) {
    const int count = int(options_.size());
    const int i = selectedIndex();
    if (step > 0 && i < count - 1)
        writeSelection(options_.at(i + 1));
    else if (step < 0 && i >= 1 && i < count)
        writeSelection(options_.at(i - 1));
}

bool GlassCapsuleSwitcher::insideCapsule(QPointF p) const {
    return capsulePath(QRectF(0, 0, width_, height_)).contains(p);
}

void GlassCapsuleSwitcher::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !insideCapsule(event->position())) {
        event->ignore();
        return;
    }
    pressPos_ = event->position();
    setDragging(true);
    dragChanged(event->position(), QPointF(0, 0));
    event->accept();
}

void GlassCapsuleSwitcher::mouseMoveEvent(QMouseEvent* event) {
    const QPointF pos = event->position();
    if (isDragging_)
        dragChanged(pos, pos - pressPos_);
    updateHover(insideCapsule(pos) ? std::optional<double>(pos.x()) : std::nullopt);
}

void GlassCapsuleSwitcher::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isDragging_) {
        event->ignore();
        return;
    }
    dragEnded(event->position());
    setDragging(false);
    const QPointF pos = event->position();
    updateHover(insideCapsule(pos) ? std::optional<double>(pos.x()) : std::nullopt);
}

void GlassCapsuleSwitcher::leaveEvent(QEvent* event) {
    updateHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void GlassCapsuleSwitcher::keyPressEvent(QKeyEvent* event) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
        case Qt::Key_Right:
            adjust(rtl ? -1 : +1);
            break;
        case Qt::Key_Left:
            adjust(rtl ? +1 : -1);
            break;
        case Qt::Key_Down:
            adjust(+1);
            break;
        case Qt::Key_Up:
            adjust(-1);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void GlassCapsuleSwitcher::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = event->reason() == Qt::TabFocusReason ||
                     event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void GlassCapsuleSwitcher::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void GlassCapsuleSwitcher::hideEvent(QHideEvent* event) {
    // A drag cut short by hiding counts as cancelled; nothing keeps animating off screen.
    setDragging(false);
    updateHover(std::nullopt);
    thumbX_->finishNow();
    scale_->finishNow();
    hoverOpacity_->finishNow();
    hoverX_->finishNow();
    QWidget::hideEvent(event);
}

void GlassCapsuleSwitcher::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        offThumbInks_.clear();
    // Losing the window in the middle of a press (another window came up) cancels the drag.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        setDragging(false);
    QWidget::changeEvent(event);
}

GlassCapsuleSwitcher::FittedLabel GlassCapsuleSwitcher::fittedLabel(int index,
                                                                    QFont::Weight weight) const {
    const CapsuleLayout m = layoutMetrics();
    const double room = std::max(0.0, m.segmentWidth() - 2 * kLabelPadding);
    FittedLabel out;
    out.font = font();
    out.font.setWeight(weight);
    out.font.setPixelSize(int(kLabelSize));
    out.scale = labelScale(index);
    const QString text = labelText(index);
    // Laid out at the full size and drawn under the scale: its width shrinks by that share.
    out.text = QFontMetricsF(out.font).elidedText(text, Qt::ElideRight, room / out.scale);
    out.elided = out.text != text;
    return out;
}

QString GlassCapsuleSwitcher::labelText(int index) const {
    return index >= 0 && index < options_.size() ? labelFor(options_.at(index)) : QString();
}

double GlassCapsuleSwitcher::labelWidth(int index) const {
    // The bolder form the selected label takes is the wider of the two.
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    bold.setPixelSize(int(kLabelSize));
    return QFontMetricsF(bold).horizontalAdvance(labelText(index));
}

double GlassCapsuleSwitcher::labelScale(int index) const {
    // Each label on its own: at full size when it fits its segment, else shrunk by just what it
    // needs, down to 80 % of the size; past that it is cut short. Both of its forms take the
    // scale the bolder one fits at, so the white text over the thumb lies on the plain one.
    const double room = std::max(0.0, layoutMetrics().segmentWidth() - 2 * kLabelPadding);
    const double width = labelWidth(index);
    if (width <= room)
        return 1;
    return std::max(kSmallestLabelScale, room / width);
}

double GlassCapsuleSwitcher::labelPixelSize(int index) const {
    return kLabelSize * labelScale(index);
}

double GlassCapsuleSwitcher::fittingWidth(double inset, double scale) const {
    double widest = 0;
    for (int i = 0; i < options_.size(); ++i)
        widest = std::max(widest, labelWidth(i));
    return std::ceil(std::max<qsizetype>(options_.size(), 1) *
                         (widest * scale + 2 * kLabelPadding + 1) +
                     2 * inset);
}

bool GlassCapsuleSwitcher::isLabelElided(int index) const {
    // The selected label is drawn bolder, so it is the widest form of each label.
    return fittedLabel(index, QFont::DemiBold).elided;
}

QColor GlassCapsuleSwitcher::offThumbLabelColor(double pixelSize) const {
    const bool dark = darkAppearance(*this);
    // A label shrunk to fit takes the form of the whole size below its own.
    const int whole = int(std::floor(pixelSize + 1e-9));
    for (const LabelInk& ink : offThumbInks_)
        if (ink.dark == dark && ink.pixelSize == whole)
            return ink.color;
    // The labels lie on the track, and the one under the pointer on its highlight as well: both
    // are the primary label colour, together one layer of it at the opacity they add up to.
    const double alpha = primaryLabelColor().resolve(dark).alpha;
    const double layered = 1 - (1 - alpha * kTrackOpacity) * (1 - alpha * kHoverOpacity);
    QFont font = this->font();
    font.setWeight(QFont::Medium);
    font.setPixelSize(whole);
    // The control may lie on any plain surface of the kit: of the forms readable on the track
    // over each of them, the one that stands out least on its worst surface the most.
    QList<theme::Color> tracks;
    for (const theme::ColorPair& surface : textSurfaces())
        tracks.append(tintedSurface(primaryLabelColor(), layered / alpha, surface).resolve(dark));
    QColor color;
    double best = 0;
    for (const theme::ColorPair& surface : textSurfaces()) {
        const QColor form = textColorOnTint(*this, secondaryLabelColor(), primaryLabelColor(),
                                            layered / alpha, font, surface);
        const theme::Color ink = theme::rgbaComponents(form);
        double least = 21;
        for (const theme::Color& track : tracks)
            least = std::min(least, theme::contrastRatio(theme::compositeOver(ink, track), track));
        if (!color.isValid() || least > best) {
            color = form;
            best = least;
        }
    }
    offThumbInks_.push_back({dark, whole, color});
    return color;
}

QRectF GlassCapsuleSwitcher::labelCell(int index) const {
    const double s = layoutMetrics().segmentWidth();
    return QRectF(inset_ + s * index + kLabelPadding, 0, std::max(0.0, s - 2 * kLabelPadding),
                  height_);
}

void GlassCapsuleSwitcher::paintLabels(QPainter& p, bool onThumb) const {
    const CapsuleLayout m = layoutMetrics();
    const double s = m.segmentWidth();
    if (!(s > 0))
        return;
    for (int i = 0; i < m.count; ++i) {
        const QRectF cell = labelCell(i);
        const FittedLabel label = fittedLabel(i, onThumb ? QFont::DemiBold : QFont::Medium);
        p.setPen(onThumb ? QColor(Qt::white) : offThumbLabelColor(kLabelSize * label.scale));
        p.setFont(label.font);
        if (label.scale == 1) {
            p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, label.text);
            continue;
        }
        // A shrunk label: the full-size text drawn under a scale about the cell's centre, so it
        // takes any fraction of the size, not only whole pixels.
        p.save();
        p.translate(cell.center());
        p.scale(label.scale, label.scale);
        const QSizeF box = cell.size() / label.scale;
        p.drawText(QRectF(QPointF(-box.width() / 2, -box.height() / 2), box),
                   Qt::AlignCenter | Qt::TextSingleLine, label.text);
        p.restore();
    }
}

QString GlassCapsuleSwitcher::toolTipAt(QPointF position) const {
    const auto index = layoutMetrics().hoverIndexAt(position.x());
    if (!index || !insideCapsule(position) || !isLabelElided(*index))
        return {};
    return labelFor(options_.at(*index));
}

bool GlassCapsuleSwitcher::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(event);
}

void GlassCapsuleSwitcher::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    const QRectF frame(0, 0, width_, height_);
    const CapsuleLayout m = layoutMetrics();
    const double s = m.segmentWidth();
    const double innerH = height_ - 2 * inset_;

    // 1. Track.
    p.setBrush(resolveColor(*this, primaryLabelColor(), kTrackOpacity));
    p.drawPath(capsulePath(frame));

    // 2. Hover highlight, fading in and out.
    const double hoverAlpha = hoverOpacity_->value();
    if (hoverAlpha > 0 && s > 0 && innerH > 0) {
        p.setBrush(resolveColor(*this, primaryLabelColor(), kHoverOpacity * hoverAlpha));
        p.drawPath(capsulePath(QRectF(hoverX_->value(), inset_, s, innerH)));
    }

    // 3. Thumb, scaled about its centre while pressed.
    const double thumbX = dragX_ ? thumbTargetX() : thumbX_->value();
    const QRectF thumb(thumbX, inset_, std::max(0.0, s), std::max(0.0, innerH));
    if (!thumb.isEmpty()) {
        const double k = scale_->value();
        const QPointF c = thumb.center();
        const QRectF scaled(c.x() - thumb.width() * k / 2, c.y() - thumb.height() * k / 2,
                            thumb.width() * k, thumb.height() * k);
        // The accent as a fill the white label reads on: darkened in its own hue where the
        // palette's accent is too light for it.
        p.setBrush(fillForWhiteText(resolveColor(*this, accent_),
                                    fittedLabel(selectedIndex(), QFont::DemiBold).font));
        p.drawPath(capsulePath(scaled));
    }

    // 4. Labels, then 5. the same labels in white wherever the thumb lies under them.
    paintLabels(p, /*onThumb=*/false);
    if (!thumb.isEmpty()) {
        p.save();
        p.setClipPath(capsulePath(thumb));
        paintLabels(p, /*onThumb=*/true);
        p.restore();
    }

    if (hasFocus() && keyboardFocus_) {
        QPen ring(resolveColor(*this, accent_, 0.6), 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawPath(capsulePath(frame.adjusted(1, 1, -1, -1)));
    }
}

}  // namespace velnor::ui
