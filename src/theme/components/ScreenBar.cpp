/*
 * Lays out a bar of fixed height with a title that takes the spare width, a row of trailing
 * widgets after it and an optional centre widget. The centre widget stays outside the layout and
 * is positioned by placeCentre(), so it is centred on the whole bar and not on the gap between
 * title and controls.
 */
#include "theme/components/ScreenBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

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
    // Ignoring the label's size hint lets a long title be cut off instead of forcing the bar
    // wider.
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

// QToolButton::setMenu() does not take ownership, so the menu's lifetime stays with the caller.
void ScreenBar::addMenu(QToolButton* button, QMenu* menu) {
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(menu);
    addTrailingWidget(button);
}

void ScreenBar::setCentreWidget(QWidget* widget) {
    if (centre_ == widget)
        return;
    // The bar owns its centre widget, and replacing it deletes the old one immediately.
    delete centre_;
    centre_ = widget;
    if (centre_) {
        centre_->setParent(this);
        centre_->show();
        placeCentre();
    }
}

void ScreenBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCentre();
}

void ScreenBar::placeCentre() {
    if (!centre_)
        return;
    const QSize size = centre_->sizeHint().boundedTo(this->size());
    centre_->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                         size.height());
    // The centre widget can overlap the title's label, so it has to be on top.
    centre_->raise();
}

QFont ScreenBar::titleFont() {
    QFont f;
    f.setPixelSize(17);
    f.setWeight(QFont::Bold);
    return f;
}

}  // namespace velnor::ui
