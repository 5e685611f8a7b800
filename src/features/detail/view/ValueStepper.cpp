#include "features/detail/view/ValueStepper.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "features/detail/view/DetailFrame.h"
#include "kit/ControlAccent.h"
#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/TileBuildingBlocks.h"

namespace velnor::ui::detail {

namespace {

// A stepper is one adjustable element: its value is the title, increase and decrease step it.
class StepperAccessible final : public QAccessibleWidget {
public:
    explicit StepperAccessible(ValueStepper* w) : QAccessibleWidget(w, QAccessible::SpinBox) {}
    ValueStepper* stepper() const { return static_cast<ValueStepper*>(widget()); }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return stepper()->title();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return {QAccessibleActionInterface::increaseAction(),
                QAccessibleActionInterface::decreaseAction()};
    }
    void doAction(const QString& name) override {
        if (name == QAccessibleActionInterface::increaseAction())
            stepper()->press(true);
        else if (name == QAccessibleActionInterface::decreaseAction())
            stepper()->press(false);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* stepperAccessibleFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || className != QLatin1String(ValueStepper::staticMetaObject.className()))
        return nullptr;
    return new StepperAccessible(static_cast<ValueStepper*>(widget));
}

void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(stepperAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

namespace {
constexpr double kStepperButtonWidth = 22;
constexpr double kStepperHeight = 20;
constexpr double kStepperGap = 8;
// The title: caption, its digits of one width, so a value that steps does not shift about.
QFont stepperFont() {
    return figureFont(font::caption());
}
}  // namespace

ValueStepper::ValueStepper(QWidget* parent) : QWidget(parent) {
    installAccessibleFactory();
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ValueStepper::setTitle(const QString& title) {
    if (title_ == title)
        return;
    title_ = title;
    updateGeometry();
    update();
}

void ValueStepper::setLimits(bool canDecrease, bool canIncrease) {
    if (canDecrease == canDecrease_ && canIncrease == canIncrease_)
        return;
    canDecrease_ = canDecrease;
    canIncrease_ = canIncrease;
    update();
}

void ValueStepper::press(bool up) {
    if (up ? canIncrease_ : canDecrease_)
        emit stepped(up);
}

QSize ValueStepper::sizeHint() const {
    const double text = figureTextWidth(title_, stepperFont());
    return QSize(int(std::ceil(text + kStepperGap + 2 * kStepperButtonWidth)), int(kStepperHeight));
}

QRectF ValueStepper::buttonsRect() const {
    return QRectF(width() - 2 * kStepperButtonWidth, (height() - kStepperHeight) / 2,
                  2 * kStepperButtonWidth, kStepperHeight);
}

void ValueStepper::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF buttons = buttonsRect();
    p.setFont(stepperFont());
    p.setPen(resolveColor(*this, primaryLabelColor()));
    drawFigureText(p, QRectF(0, 0, buttons.left() - kStepperGap, height()),
                   Qt::AlignRight | Qt::AlignVCenter, title_);

    p.setPen(Qt::NoPen);
    p.setBrush(resolveColor(*this, primaryLabelColor(), 0.07));
    p.drawRoundedRect(buttons, 6, 6);
    p.setBrush(resolveColor(*this, primaryLabelColor(), 0.12));
    const double mid = buttons.center().x();
    p.drawRect(QRectF(mid - 0.5, buttons.top() + 4, 1, buttons.height() - 8));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(ui::focusRingPen(*this));
        p.drawRoundedRect(buttons.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
        p.setPen(Qt::NoPen);
    }
    // Minus and plus, each drawn as bars so they sit centred whatever the font.
    auto sign = [&](double centreX, bool plus, bool enabled) {
        p.setBrush(resolveColor(*this, primaryLabelColor(), enabled ? 0.8 : 0.25));
        const double cy = buttons.center().y();
        p.drawRoundedRect(QRectF(centreX - 4, cy - 0.75, 8, 1.5), 0.75, 0.75);
        if (plus)
            p.drawRoundedRect(QRectF(centreX - 0.75, cy - 4, 1.5, 8), 0.75, 0.75);
    };
    sign(buttons.left() + kStepperButtonWidth / 2, false, canDecrease_);
    sign(buttons.right() - kStepperButtonWidth / 2, true, canIncrease_);
}

void ValueStepper::mousePressEvent(QMouseEvent* event) {
    const QRectF buttons = buttonsRect();
    const QPointF at = event->position();
    if (event->button() != Qt::LeftButton || !buttons.contains(at)) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(at.x() >= buttons.center().x());
}

void ValueStepper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Right || event->key() == Qt::Key_Plus)
        press(true);
    else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Left ||
             event->key() == Qt::Key_Minus)
        press(false);
    else
        QWidget::keyPressEvent(event);
}

// ---- Screen ----------------------------------------------------------------------------------

}  // namespace velnor::ui::detail
