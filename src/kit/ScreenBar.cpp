/*
 * Builds a screen's title bar and the scrolling page under it. A row layout places the title and
 * the trailing items, while the pinned centre control stays outside that layout and is positioned
 * by hand when it is set, when the bar is resized and when a layout request arrives. Scrolling
 * reaches the painting through one flag: followScroll listens to the scroll bar, setDivider stores
 * the result and paintEvent reads it. buildScreenPage has to run first, since setPageContent works
 * on the scroll area it returns.
 */
#include "kit/ScreenBar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "kit/KitColors.h"

namespace velnor::ui {

ScreenBar::ScreenBar(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("screenBar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 16, 0);
    row->setSpacing(10);
    // Drawn in the app palette's text colour, which follows the appearance.
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(titleFont());
    title_->setAccessibleName(title);
    title_->setText(title);
    title_->setMinimumWidth(0);
    // With the Ignored policy the text's own width makes no demand on the row, so a long title
    // cannot push the trailing items out.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title_, 1);
    trailing_ = new QHBoxLayout;
    trailing_->setContentsMargins(0, 0, 0, 0);
    trailing_->setSpacing(10);
    row->addLayout(trailing_);
}

QString ScreenBar::title() const {
    return title_->text();
}

void ScreenBar::setTitle(const QString& title) {
    title_->setText(title);
    title_->setAccessibleName(title);
}

void ScreenBar::addTrailingWidget(QWidget* widget) {
    trailing_->addWidget(widget, 0, Qt::AlignVCenter);
}

void ScreenBar::setPinnedCenterWidget(QWidget* widget) {
    // Setting the same widget again must stop here, or the delete below would destroy the widget
    // about to be stored.
    if (pinnedCenter_ == widget)
        return;
    delete pinnedCenter_;
    pinnedCenter_ = widget;
    if (pinnedCenter_) {
        pinnedCenter_->setParent(this);
        pinnedCenter_->show();
        placePinnedCenter();
    }
}

bool ScreenBar::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The pinned control asked for another size.
    if (event->type() == QEvent::LayoutRequest)
        placePinnedCenter();
    return handled;
}

void ScreenBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePinnedCenter();
}

void ScreenBar::placePinnedCenter() {
    if (!pinnedCenter_)
        return;
    // The hint is cut to the bar's size, so the offsets never go negative. A 200 by 28 control in
    // a 600 wide bar lands at x 200, y 8.
    const QSize size = pinnedCenter_->sizeHint().boundedTo(this->size());
    pinnedCenter_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2,
                               size.width(), size.height());
    // The title label can span the same area, so the control is lifted above it to stay visible
    // and clickable.
    pinnedCenter_->raise();
}

void ScreenBar::followScroll(QAbstractScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    const auto follow = [this, bar] { setDivider(bar->value() > bar->minimum()); };
    connect(bar, &QScrollBar::valueChanged, this, follow);
    connect(bar, &QScrollBar::rangeChanged, this, follow);
    // The signals report later changes only, so the state at the time of the call is read once
    // here.
    follow();
}

void ScreenBar::setDivider(bool shown) {
    if (divider_ == shown)
        return;
    divider_ = shown;
    // Only the bottom pixel row differs between the two states, so only that row is repainted.
    update(0, height() - 1, width(), 1);
}

void ScreenBar::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!divider_)
        return;
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), resolveColor(*this, primaryLabelColor(), 0.1));
}

QFont ScreenBar::titleFont() {
    QFont f;
    f.setPixelSize(17);
    f.setWeight(QFont::Bold);
    return f;
}

ScreenPage buildScreenPage(QWidget* screen, const QString& title) {
    ScreenPage page;
    page.layout = new QVBoxLayout(screen);
    page.layout->setContentsMargins(0, 0, 0, 0);
    page.layout->setSpacing(0);
    page.bar = new ScreenBar(title, screen);
    page.layout->addWidget(page.bar);
    page.scroll = new QScrollArea(screen);
    page.scroll->setFrameShape(QFrame::NoFrame);
    page.scroll->setWidgetResizable(true);
    page.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    page.scroll->viewport()->setAutoFillBackground(false);
    page.scroll->setAutoFillBackground(false);
    page.layout->addWidget(page.scroll, 1);
    page.bar->followScroll(page.scroll);
    return page;
}

void setPageContent(const ScreenPage& page, QWidget* content) {
    // The scroll area takes ownership of the content and deletes any widget it held before.
    page.scroll->setWidget(content);
    // setWidget turns the fill on; the page colour is the screen's own painting.
    content->setAutoFillBackground(false);
}

}  // namespace velnor::ui
