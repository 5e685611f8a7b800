#pragma once

// A confirmation in the app's own style: a card with a title, a message and its buttons, laid
// over the window that asks (the rest of the window dimmed and out of reach until it is
// answered). Shown without a nested event loop: the answer arrives through a callback.
//
// Keys: Escape chooses the cancel button; Return and Enter press the default button, which can
// only be an ordinary one (a destructive button is never the default, and a sheet without an
// ordinary default ignores Return); Tab and Shift+Tab move between the buttons, Space presses the
// focused one. A destructive button's title is red.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "kit/HoverButton.h"

namespace velnor::ui {

class WrappingText;

// One button of a sheet.
struct SheetAction {
    enum class Role { normal, destructive, cancel };
    QString title;
    Role role = Role::normal;
};

// A painted push button of a sheet: a rounded rectangle in the control fill, the accent when it
// is the default, its title red when it destroys something.
class SheetButton : public HoverButton {
    Q_OBJECT
public:
    SheetButton(const QString& title, SheetAction::Role role, QWidget* parent = nullptr);

    SheetAction::Role role() const { return role_; }
    bool isDefault() const { return default_; }
    void setDefault(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SheetAction::Role role_;
    bool default_ = false;
};

class ConfirmationSheet : public QWidget {
    Q_OBJECT
public:
    // The sheet asks on behalf of `requester` and covers its window; it goes away, answering
    // nothing, when the requester does.
    ConfirmationSheet(const QString& title, const QString& message, QList<SheetAction> actions,
                      QWidget* requester);

    const QList<SheetAction>& actions() const { return actions_; }
    SheetButton* button(int index) const { return buttons_.value(index); }
    // The button Return presses; a destructive or cancel button is refused (none then).
    void setDefaultAction(int index);
    int defaultAction() const { return default_; }
    // The index of the cancel button (-1 without one).
    int cancelAction() const;
    QString title() const;
    QString message() const;
    // The card the sheet draws (for pictures of it).
    QWidget* card() const { return card_; }

    // Lays the sheet over the requester's window and puts the focus on its default button (or
    // the cancel button). No nested event loop.
    void open();
    // Answers as if button `index` was pressed (-1: dismissed without a choice) and closes.
    void choose(int index);

signals:
    // The answer: the index of the button pressed, or -1 for a dismissal. Emitted once.
    void finished(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCard();

    QList<SheetAction> actions_;
    QString message_;
    QList<SheetButton*> buttons_;
    // The buttons as Tab visits them (as laid out).
    QList<QWidget*> tabOrder_;
    QWidget* card_;
    WrappingText* title_;
    QPointer<QWidget> requester_;
    int default_ = -1;
    bool answered_ = false;
};

// Asks `title` / `message` with `actions` over `requester`'s window and hands the index of the
// button pressed (the cancel button's for Escape) to `done`; `done` is not called when the
// requester goes away first. Returns the sheet, already open.
ConfirmationSheet* askConfirmation(QWidget* requester, const QString& title, const QString& message,
                                   QList<SheetAction> actions, std::function<void(int)> done);
// Asks with one destructive button titled `actionTitle` and Cancel; `answer` (when set) hears
// whether the destructive one was pressed.
ConfirmationSheet* askDestructive(QWidget* requester, const QString& title, const QString& message,
                                  const QString& actionTitle, std::function<void(bool)> answer);

}  // namespace velnor::ui
