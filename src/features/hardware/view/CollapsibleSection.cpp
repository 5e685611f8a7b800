/*
 * Keeps a card's stored open state, its header and its revealed content in step. A toggle stores
 * the new state and sends a spring towards 1 or 0, and each progress value turns the chevron and
 * caps the height of the reveal area. Content is built before opening starts and stays in place
 * while closing, until progress reaches 0. The open flag changes before the spring moves, because
 * the progress handler reads it to tell opening from closing at the end points.
 */
#include "features/hardware/view/CollapsibleSection.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/ControlAccent.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/Spring.h"
#include "platform/UserDefaults.h"

namespace velnor::ui {

namespace {

constexpr SpringParams kToggleSpring{0.28, 1.0};

// The header row as one button: its whole rectangle takes the click.
class SectionHeaderButton final : public QAbstractButton {
public:
    explicit SectionHeaderButton(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        // Tab can focus the header but a mouse click does not, so clicking alone does not bring up
        // the ring drawn below.
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(ui::focusRingPen(*this));
        p.setBrush(Qt::NoBrush);
        // The inset of 1 on each side keeps the ring's stroke from being clipped at the widget's
        // edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
};

}  // namespace

// The defaults object is held by reference and written on later toggles, so it must outlive the
// section.
CollapsibleSection::CollapsibleSection(const QString& symbol, const QString& title,
                                       platform::UserDefaults& defaults, const QString& key,
                                       const theme::ThemeService* theme,
                                       std::function<QWidget*()> build, QWidget* parent)
    : SoftTile(14, parent), defaults_(defaults), key_(key), build_(std::move(build)) {
    expanded_ = defaults_.boolValue(key_, false);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(0);

    header_ = new SectionHeaderButton(this);
    header_->setAccessibleName(title);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new hw::IconBadge(symbol, 26, 7, 12, hw::Tint::themed(QStringLiteral("accent")),
                                     0.12, theme, header_));
    row->addWidget(new hw::TextLine(title, hw::font::make(13, QFont::DemiBold), hw::Tint::primary(),
                                    theme, header_));
    row->addStretch(1);
    word_ = new hw::TextLine(headerWord(), hw::font::make(11, QFont::Medium), hw::Tint::secondary(),
                             theme, header_);
    word_->setHugging(true);
    row->addWidget(word_);
    chevron_ = hw::symbolView(QStringLiteral("chevron.right"), 13, hw::Tint::secondary(), theme,
                              QSize(14, 14), header_);
    row->addWidget(chevron_);
    connect(header_, &QAbstractButton::clicked, this, &CollapsibleSection::toggle);
    stack->addWidget(header_);

    reveal_ = new QWidget(this);
    revealLayout_ = new QVBoxLayout(reveal_);
    // The gap of 12 under the header belongs to the reveal area, so it disappears with it when
    // closed.
    revealLayout_->setContentsMargins(0, 12, 0, 0);
    revealLayout_->setSpacing(0);
    stack->addWidget(reveal_);

    spring_ = new SpringAnimation(
        kToggleSpring, [this](double v) { applyProgress(v); }, this);
    spring_->jumpTo(expanded_ ? 1 : 0);
    applyProgress(expanded_ ? 1 : 0);
    if (expanded_)
        buildContent();
    else
        reveal_->hide();
}

QString CollapsibleSection::headerWord() const {
    return expanded_ ? QStringLiteral("Hide") : QStringLiteral("Show");
}

double CollapsibleSection::chevronRotation() const {
    return chevron_->rotation();
}

void CollapsibleSection::toggle() {
    expanded_ = !expanded_;
    defaults_.setValue(key_, expanded_);
    word_->setText(headerWord());
    if (expanded_) {
        buildContent();
        reveal_->show();
    }
    if (reduceMotion(*this) || !isVisible())
        spring_->jumpTo(expanded_ ? 1 : 0);
    else
        spring_->animateTo(expanded_ ? 1 : 0);
}

void CollapsibleSection::rebuild() {
    if (!expanded_)
        return;
    // The old content must go first, since buildContent() does nothing while content is present.
    dropContent();
    buildContent();
}

void CollapsibleSection::applyProgress(double progress) {
    chevron_->setRotation(90 * std::clamp(progress, 0.0, 1.5));
    if (!reveal_)
        return;
    // Fully open, the height cap is lifted so that content can grow later. A closing section at
    // progress 1 skips this and gets a measured cap instead.
    if (progress >= 1 && expanded_) {
        reveal_->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    if (progress <= 0 && !expanded_) {
        dropContent();
        reveal_->hide();
        reveal_->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // On the way: show as much of the content as the spring has travelled.
    int full = revealLayout_->sizeHint().height();
    // Content that wraps needs its height for the actual width; before a width is known, the size
    // hint stands in.
    if (revealLayout_->hasHeightForWidth() && reveal_->width() > 0)
        full = revealLayout_->heightForWidth(reveal_->width());
    // With a full height of 200, progress 0.25 gives a cap of 50; overshoot beyond 1 still gives
    // 200.
    reveal_->setMaximumHeight(std::max(0, int(full * std::clamp(progress, 0.0, 1.0))));
}

void CollapsibleSection::buildContent() {
    // Reopening during the closing animation reuses the content still there.
    if (content_ || !build_)
        return;
    content_ = build_();
    if (content_) {
        content_->setParent(reveal_);
        revealLayout_->addWidget(content_);
        // setParent() hides a widget, so it has to be shown explicitly.
        content_->show();
    }
}

void CollapsibleSection::dropContent() {
    if (!content_)
        return;
    revealLayout_->removeWidget(content_);
    content_->hide();
    // Deletion waits for the event loop, so content may trigger its own rebuild from a signal
    // handler. The pointer is cleared at once so that buildContent() can run straight away.
    content_->deleteLater();
    content_ = nullptr;
}

}  // namespace velnor::ui
