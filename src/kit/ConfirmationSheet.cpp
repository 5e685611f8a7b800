/*
 * Asks a question on a card with buttons and reports the chosen action by its index. The two ask
 * functions build the sheet, connect the callback and open it; a sheet built directly needs open()
 * to be placed, shown and given focus. Clicks, Escape and Return end in choose(), where answered_
 * lets one answer through before the sheet hides, emits finished and deletes itself. With a
 * requester the sheet covers the requester's window and follows its size; without one it is a
 * window of its own.
 */
#include "kit/ConfirmationSheet.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/WrappingText.h"
#include "theme/Contrast.h"

namespace velnor::ui {

namespace {

constexpr int kCardWidth = 300;
constexpr int kCardPadding = 20;
constexpr double kCardRadius = 12;
constexpr int kButtonHeight = 28;
constexpr double kButtonRadius = 7;
// Room around a button for its focus ring.
constexpr int kRingRoom = 3;

// The fill of a button that is not the default, at rest, under the pointer or pressed.
theme::ColorPair buttonFill(double extra) {
    // `extra` raises both opacities alike: the 0.08 of a pressed button turns black 0.07 into 0.15
    // and white 0.14 into 0.22.
    return theme::ColorPair(theme::kBlack.withAlpha(0.07 + extra),
                            theme::kWhite.withAlpha(0.14 + extra));
}

}  // namespace

// ---- SheetButton --------------------------------------------------------------------------------

SheetButton::SheetButton(const QString& title, SheetAction::Role role, QWidget* parent)
    : HoverButton(parent), role_(role) {
    setText(title);
    setFont(tilefont::make(13, QFont::Medium));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SheetButton::setDefault(bool on) {
    if (default_ == on)
        return;
    default_ = on;
    update();
}

QSize SheetButton::sizeHint() const {
    const QFontMetricsF fm(font());
    // Leaves 14 on each side of the title and adds the ring's room: the widget is 28 + 6 = 34 high
    // although the button is drawn 28 high.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 28 + 2 * kRingRoom,
                 kButtonHeight + 2 * kRingRoom);
}

void SheetButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(kRingRoom, kRingRoom, -kRingRoom, -kRingRoom);
    if (!isEnabled())
        p.setOpacity(0.45);
    const double extra = isDown() ? 0.08 : (isHovered() ? 0.03 : 0);
    QColor ink;
    p.setPen(Qt::NoPen);
    if (default_) {
        p.setBrush(fillForWhiteText(controlAccent(*this), font(), fillState(isDown(), false)));
        ink = Qt::white;
    } else {
        const theme::ColorPair fill = buttonFill(extra);
        p.setBrush(resolveColor(*this, fill));
        // The title is made readable on the button as it is drawn over the card.
        ink = role_ == SheetAction::Role::destructive
                  ? textColorOnTint(*this, systemRedColor(), fill, 1, font(), popoverColor())
                  : resolveColor(*this, primaryLabelColor());
    }
    p.drawRoundedRect(box, kButtonRadius, kButtonRadius);
    if (hasFocus())
        paintFocusRing(p, box, kButtonRadius, *this);
    p.setPen(ink);
    p.setFont(font());
    // A title too long for the button loses its end to an ellipsis, with 6 kept free on each side.
    const QString shown =
        QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, box.width() - 12);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

// ---- ConfirmationSheet --------------------------------------------------------------------------

ConfirmationSheet::ConfirmationSheet(const QString& title, const QString& message,
                                     QList<SheetAction> actions, QWidget* requester)
    : QWidget(requester ? requester->window() : nullptr),
      actions_(std::move(actions)),
      message_(message),
      requester_(requester) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(title);
    hide();

    card_ = new QWidget(this);
    auto* column = new QVBoxLayout(card_);
    // The buttons carry kRingRoom inside their own edges, so the margins give it back: 17 + 3 puts
    // a drawn button 20 from the card's side. The texts add the same 3 to line up with them.
    column->setContentsMargins(kCardPadding - kRingRoom, kCardPadding, kCardPadding - kRingRoom,
                               kCardPadding - kRingRoom);
    column->setSpacing(0);
    title_ = new WrappingText(title, tilefont::make(13, QFont::Bold), primaryLabelColor(), card_);
    title_->setBreakLongWords(true);
    title_->setContentsMargins(kRingRoom, 0, kRingRoom, 0);
    column->addWidget(title_);
    column->addSpacing(6);
    // Each line of the message wraps on its own.
    for (const QString& line : message.split(QLatin1Char('\n'))) {
        auto* paragraph =
            new WrappingText(line, tilefont::make(11, QFont::Normal), primaryLabelColor(), card_);
        paragraph->setBreakLongWords(true);
        paragraph->setContentsMargins(kRingRoom, 0, kRingRoom, 0);
        column->addWidget(paragraph);
    }
    column->addSpacing(16 - kRingRoom);

    // Two buttons side by side (the cancel button first, the answer on the trailing side); more
    // stacked in their own order.
    QBoxLayout* buttons = actions_.size() <= 2 ? static_cast<QBoxLayout*>(new QHBoxLayout)
                                               : static_cast<QBoxLayout*>(new QVBoxLayout);
    // The widgets stand 2 apart; with 3 of ring room on either side, the drawn buttons are 8
    // apart.
    buttons->setSpacing(8 - 2 * kRingRoom);
    column->addLayout(buttons);
    for (int i = 0; i < actions_.size(); ++i) {
        auto* button = new SheetButton(actions_[i].title, actions_[i].role, card_);
        // `i` is the index in actions_, so the reordering below changes where a button stands but
        // not what it reports.
        connect(button, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        buttons_.append(button);
    }
    QList<SheetButton*> order = buttons_;
    if (actions_.size() <= 2)
        std::stable_partition(order.begin(), order.end(), [](const SheetButton* b) {
            return b->role() == SheetAction::Role::cancel;
        });
    for (SheetButton* button : order)
        buttons->addWidget(button, 1);
    tabOrder_ = QList<QWidget*>(order.begin(), order.end());

    if (parentWidget()) {
        // A child hears nothing of its parent's resizing, so the filter is what lets the sheet
        // follow the window.
        parentWidget()->installEventFilter(this);
    } else {
        // Nothing to lay over: a window of its own, the card filling it.
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setWindowModality(Qt::ApplicationModal);
    }
    if (requester)
        connect(requester, &QObject::destroyed, this, [this] {
            // With the requester gone no answer is reported: this keeps choose() from emitting
            // finished while the deletion is pending.
            answered_ = true;
            deleteLater();
        });
}

int ConfirmationSheet::cancelAction() const {
    for (int i = 0; i < actions_.size(); ++i)
        if (actions_[i].role == SheetAction::Role::cancel)
            return i;
    return -1;
}

QString ConfirmationSheet::title() const {
    return title_->text();
}

QString ConfirmationSheet::message() const {
    return message_;
}

void ConfirmationSheet::setDefaultAction(int index) {
    // Only a normal action can be the default; the index of a cancel or destructive action, or one
    // out of range, clears it, and Return then chooses nothing here.
    const bool ordinary =
        index >= 0 && index < actions_.size() && actions_[index].role == SheetAction::Role::normal;
    default_ = ordinary ? index : -1;
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setDefault(i == default_);
}

void ConfirmationSheet::placeCard() {
    // The texts wrap, so the height is known only for the card's fixed width.
    const int cardHeight = card_->layout()->totalHeightForWidth(kCardWidth);
    if (!parentWidget()) {
        setFixedSize(kCardWidth, cardHeight);
        card_->setGeometry(0, 0, kCardWidth, cardHeight);
        return;
    }
    setGeometry(parentWidget()->rect());
    // In the upper part of the window, as a sheet drops from its title; higher in a low one.
    const int x = std::max(0, (width() - kCardWidth) / 2);
    const int room = height() - cardHeight;
    // A window 600 high with a card of 200 has room 400 and puts the card at 100. At 230 the room
    // is 30, both bounds are 15 and the card is centred. The min keeps the lower bound from
    // passing the upper one, which std::clamp requires.
    const int y = room <= 0 ? 0 : std::clamp(height() / 6, std::min(24, room / 2), room / 2);
    card_->setGeometry(x, y, kCardWidth, cardHeight);
}

void ConfirmationSheet::open() {
    placeCard();
    show();
    raise();
    // Focus goes to the default button, else the cancel button, else the first; value() gives null
    // when there are no buttons.
    const int focus = default_ >= 0 ? default_ : cancelAction();
    if (SheetButton* b = buttons_.value(focus >= 0 ? focus : 0))
        b->setFocus(Qt::OtherFocusReason);
    if (!parentWidget())
        activateWindow();
}

void ConfirmationSheet::choose(int index) {
    if (answered_)
        return;
    // Set before finished is emitted, so a handler that leads back here cannot answer twice.
    answered_ = true;
    hide();
    emit finished(index >= 0 && index < actions_.size() ? index : -1);
    // The call may come from the click of one of the sheet's own buttons, so the deletion waits
    // for the event loop.
    deleteLater();
}

void ConfirmationSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(card_->geometry());
    if (parentWidget()) {
        p.fillRect(rect(), resolveColor(*this, theme::ColorPair(theme::kBlack.withAlpha(0.18),
                                                                theme::kBlack.withAlpha(0.42))));
        // A soft shadow under the card.
        p.setPen(Qt::NoPen);
        // Six faint layers, each reaching 1 further out and all shifted 3 down, overlap most near
        // the card, so the shadow fades outwards.
        for (int i = 1; i <= 6; ++i) {
            p.setBrush(QColor(0, 0, 0, 7));
            p.drawRoundedRect(card.adjusted(-i, -i + 3, i, i + 3), kCardRadius + i,
                              kCardRadius + i);
        }
        QPainterPath shape;
        shape.addRoundedRect(card, kCardRadius, kCardRadius);
        p.fillPath(shape, resolveColor(*this, popoverColor()));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(resolveColor(*this, primaryLabelColor(), 0.12), 1));
        p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    } else {
        p.fillRect(rect(), resolveColor(*this, popoverColor()));
    }
}

void ConfirmationSheet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Without a cancel action this passes -1, and finished reports that no action was
            // chosen.
            choose(cancelAction());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (default_ >= 0)
                choose(default_);
            return;
        default:
            // Nothing beneath the sheet hears keys while it is open.
            event->accept();
    }
}

bool ConfirmationSheet::focusNextPrevChild(bool next) {
    // Tab goes round the sheet's buttons and never to the window beneath.
    if (tabOrder_.isEmpty())
        return false;
    // With three buttons, going back from the first gives (0 + 2) % 3 = 2, the last; adding count
    // - 1 avoids a negative remainder. If none of them has the focus, it starts at the first.
    const int count = int(tabOrder_.size());
    const int at = int(tabOrder_.indexOf(focusWidget()));
    const int to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    tabOrder_[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ConfirmationSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        placeCard();
    return QWidget::eventFilter(watched, event);
}

// The sheet deletes itself after the answer, so a caller must not use the returned pointer beyond
// that. `done` does not run if the requester is destroyed first.
ConfirmationSheet* askConfirmation(QWidget* requester, const QString& title, const QString& message,
                                   QList<SheetAction> actions, std::function<void(int)> done) {
    auto* sheet = new ConfirmationSheet(title, message, std::move(actions), requester);
    if (done)
        QObject::connect(sheet, &ConfirmationSheet::finished, sheet,
                         [done = std::move(done)](int index) { done(index); });
    sheet->open();
    return sheet;
}

ConfirmationSheet* askDestructive(QWidget* requester, const QString& title, const QString& message,
                                  const QString& actionTitle, std::function<void(bool)> answer) {
    return askConfirmation(requester, title, message,
                           {{actionTitle, SheetAction::Role::destructive},
                            {QStringLiteral("Cancel"), SheetAction::Role::cancel}},
                           [answer = std::move(answer)](int index) {
                               // Index 0 is the destructive action as listed above, wherever its
                               // button stands; Cancel and Escape both give 1 and so false.
                               // Neither role can be the default, so the focus starts on Cancel.
                               if (answer)
                                   answer(index == 0);
                           });
}

}  // namespace velnor::ui
