/*
 * Shows a magnifier button that opens into a text field, and reports the typed text through
 * filterTextChanged. setExpanded swaps the two forms; Escape, lost focus, a press elsewhere and
 * close() all end there. Escape also clears the text, while the others leave the filter in force,
 * which the closed button then shows by its accent colour and tooltip. While the capsule is
 * visible an application-wide event filter watches for presses outside it. text_ mirrors the
 * field, and the button's look is derived from it.
 */
#include "features/processes/view/ProcessSearchItem.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "features/processes/model/ProcessCells.h"
#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemeService.h"

namespace velnor::screens {

namespace {

// A borderless button that is one symbol.
class SymbolButton final : public QAbstractButton {
public:
    // The colour is a function called at paint time, so a change of theme or text needs just an
    // update(), with no colour to store again.
    SymbolButton(QString symbol, int pixelSize, QSize size, std::function<theme::ColorPair()> color,
                 QWidget* parent)
        : QAbstractButton(parent),
          symbol_(std::move(symbol)),
          pixelSize_(pixelSize),
          color_(std::move(color)) {
        setFixedSize(size);
        setCursor(Qt::ArrowCursor);
        // A click on the clear button must not take focus from the field: the field's FocusOut
        // would collapse the capsule.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF glyph((width() - pixelSize_) / 2.0, (height() - pixelSize_) / 2.0, pixelSize_,
                           pixelSize_);
        platform::Symbols::paint(p, glyph, symbol_, ui::resolveColor(*this, color_()));
    }

private:
    QString symbol_;
    int pixelSize_;
    std::function<theme::ColorPair()> color_;
};

// The open field's capsule: primary at 0.06 behind the symbol, the field and the clear button.
class SearchCapsule final : public QWidget {
public:
    // The same height as the magnifier button (30 by 28), so opening the search does not change
    // the item's height.
    explicit SearchCapsule(QWidget* parent) : QWidget(parent) { setFixedHeight(28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::resolveColor(*this, tablePrimaryColor(), 0.06 / 0.85));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QRectF glyph(10, (height() - 12) / 2.0, 12, 12);
        platform::Symbols::paint(p, glyph, QStringLiteral("magnifyingglass"),
                                 ui::resolveColor(*this, tableSecondaryColor()));
        // The field's focus shows around the whole capsule.
        if (const auto* field = findChild<QLineEdit*>(); field && field->hasFocus())
            ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1,
                               *field);
    }
};

bool isTextInput(const QObject* o) {
    return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QTextEdit*>(o) ||
           qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QAbstractSpinBox*>(o);
}

}  // namespace

// The application-wide watch of left and right presses while the open field is shown.
class SearchClickMonitor final : public QObject {
public:
    explicit SearchClickMonitor(ProcessSearchItem* item) : QObject(item), item_(item) {}
    ~SearchClickMonitor() override { remove(); }

    bool isInstalled() const { return installed_; }
    void install() {
        // A repeated call does nothing. Without an application object installed_ stays false, so a
        // later call can still install.
        if (installed_ || !qApp)
            return;
        qApp->installEventFilter(this);
        installed_ = true;
    }
    void remove() {
        if (!installed_)
            return;
        if (qApp)
            qApp->removeEventFilter(this);
        installed_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            // An application filter also sees presses sent to objects that are not widgets, such
            // as the window's QWindow. Letting widgets alone through is what makes the static_cast
            // in handleSearchClick valid.
            if ((button == Qt::LeftButton || button == Qt::RightButton) && watched->isWidgetType())
                item_->handleSearchClick(watched);
        }
        return false;  // the press always reaches its target
    }

private:
    ProcessSearchItem* item_;
    bool installed_ = false;
};

ProcessSearchItem::ProcessSearchItem(const theme::ThemeService& theme, QWidget* parent)
    : QWidget(parent), theme_(theme) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    button_ = new SymbolButton(
        QStringLiteral("magnifyingglass"), 14, QSize(30, 28),
        [this] { return text_.isEmpty() ? tableSecondaryColor() : theme_.accent(); }, this);
    button_->setAccessibleName(QStringLiteral("Search processes"));
    connect(button_, &QAbstractButton::clicked, this, &ProcessSearchItem::openSearch);
    row->addWidget(button_);

    capsule_ = new SearchCapsule(this);
    auto* inner = new QHBoxLayout(capsule_);
    // The left margin is 10 before the painted glyph, 12 for the glyph and 6 after it, so the
    // field starts at 28. It must change together with the glyph rectangle in
    // SearchCapsule::paintEvent.
    inner->setContentsMargins(10 + 12 + 6, 0, 10, 0);
    inner->setSpacing(6);
    field_ = new QLineEdit(capsule_);
    field_->setFrame(false);
    field_->setPlaceholderText(QStringLiteral("Search"));
    field_->setFixedWidth(kFieldWidth);
    // The capsule paints the focus ring around itself, so the native macOS one is turned off.
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    QFont font = field_->font();
    font.setPixelSize(13);
    field_->setFont(font);
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(palette);
    field_->setAccessibleName(QStringLiteral("Search"));
    field_->installEventFilter(this);
    inner->addWidget(field_);
    clear_ = new SymbolButton(
        QStringLiteral("xmark.circle.fill"), 12, QSize(16, 16), [] { return tableTertiaryColor(); },
        capsule_);
    clear_->setToolTip(QStringLiteral("Clear"));
    clear_->setAccessibleName(QStringLiteral("Clear"));
    clear_->hide();
    // Clearing goes through textChanged like typing does, so the filter, the button and this
    // button's visibility follow from the one handler below.
    connect(clear_, &QAbstractButton::clicked, this, [this] { field_->clear(); });
    inner->addWidget(clear_);
    capsule_->installEventFilter(this);
    capsule_->hide();
    row->addWidget(capsule_);

    monitor_ = new SearchClickMonitor(this);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text == text_)
            return;
        // Stored before the steps below, because refreshButton and the button's colour function
        // read text_.
        text_ = text;
        clear_->setVisible(!text_.isEmpty());
        refreshButton();
        emit filterTextChanged(text_);
    });
    refreshButton();
}

ProcessSearchItem::~ProcessSearchItem() {
    // Runs while monitor_ still exists, since the base destructor deletes the children later. From
    // here no press can call into an item being torn down.
    monitor_->remove();
}

QSize ProcessSearchItem::sizeHint() const {
    return expanded_ ? capsule_->sizeHint() : button_->size();
}

// Worked out from the margins and the field rather than from sizeHint, so the result does not
// depend on whether the search is open. ProcessListView relies on this to keep its switch still
// when the search opens.
int ProcessSearchItem::widestWidth() const {
    const auto* inner = static_cast<QHBoxLayout*>(capsule_->layout());
    const QMargins m = inner->contentsMargins();
    const int open =
        m.left() + field_->width() + inner->spacing() + clear_->sizeHint().width() + m.right();
    return std::max(open, button_->width());
}

int ProcessSearchItem::fieldWidth() const {
    return field_->width();
}

void ProcessSearchItem::setFieldWidth(int width) {
    // The list view calls this on each resize; an unchanged width returns early and asks for no
    // new layout.
    if (field_->width() == width && field_->minimumWidth() == width)
        return;
    field_->setFixedWidth(width);
    updateGeometry();
}

void ProcessSearchItem::setFilterText(const QString& text) {
    // Setting equal text again would move the cursor to the end and drop the undo history.
    if (field_->text() != text)
        field_->setText(text);
}

bool ProcessSearchItem::isClickMonitorInstalled() const {
    return monitor_->isInstalled();
}

void ProcessSearchItem::refreshButton() {
    button_->setToolTip(text_.isEmpty() ? QStringLiteral("Search processes")
                                        : plainToolTip(QStringLiteral("Filtering: ") + text_));
    button_->update();
}

void ProcessSearchItem::setExpanded(bool expanded) {
    if (expanded_ == expanded)
        return;
    // The flag changes before clearFocus, which sends FocusOut back through eventFilter during
    // this call. Finding expanded_ already false, the filter starts no second collapse.
    expanded_ = expanded;
    // Focus is given up before hiding, as Qt would otherwise hand it to the next widget in the tab
    // order.
    if (!expanded && field_->hasFocus())
        field_->clearFocus();
    button_->setVisible(!expanded);
    capsule_->setVisible(expanded);
    updateGeometry();
}

void ProcessSearchItem::openSearch() {
    setExpanded(true);
    // Focus once the field is laid out and shown: one turn of the event loop later.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The search may have closed again before this queued call runs.
            if (expanded_)
                field_->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void ProcessSearchItem::cancelSearch() {
    // With text in the field this emits filterTextChanged with an empty string before the capsule
    // closes; with none it emits nothing.
    field_->clear();
    setExpanded(false);
}

void ProcessSearchItem::close() {
    setExpanded(false);
}

void ProcessSearchItem::searchFocusChanged(bool focused) {
    if (!focused)
        setExpanded(false);
}

bool ProcessSearchItem::containsTextInput(const QWidget* widget) {
    if (!widget)
        return false;
    // The widget itself counts, then its children at any depth; null gives false.
    if (isTextInput(widget))
        return true;
    for (const QObject* child : widget->children())
        if (child->isWidgetType() && containsTextInput(static_cast<const QWidget*>(child)))
            return true;
    return false;
}

bool ProcessSearchItem::isInsideTextInput(const QWidget* widget) {
    // Starts at the parent, since containsTextInput has tested the widget itself. It catches parts
    // such as a text edit's viewport, which receives the press but is no text input of its own
    // type.
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (isTextInput(w))
            return true;
    return false;
}

void ProcessSearchItem::handleSearchClick(QObject* target) {
    if (!expanded_)
        return;
    const auto* widget = static_cast<const QWidget*>(target);
    // The open field's own capsule (its clear button among it) keeps it open.
    if (widget == capsule_ || capsule_->isAncestorOf(widget))
        return;
    // Qt offers an ignored press to the parents in turn. Those above the capsule contain field_,
    // so a press on the capsule's background does not close the search on its way up.
    if (containsTextInput(widget) || isInsideTextInput(widget))
        return;
    if (field_->hasFocus())
        field_->clearFocus();
    // Does the work when the field had no focus. Otherwise the FocusOut just sent has already
    // collapsed the item and this returns at once.
    setExpanded(false);
}

bool ProcessSearchItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelSearch();
            // Consumed, so the same Escape does not also act on the field or a parent.
            return true;
        }
        // The ring is painted by the capsule from the field's focus, so the capsule has to repaint
        // when that changes.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            capsule_->update();
        // Switching to another window or opening the field's context menu takes focus only for a
        // while, so neither closes the search.
        if (event->type() == QEvent::FocusOut && expanded_ &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            searchFocusChanged(false);
    } else if (watched == capsule_) {
        // Show and Hide also arrive when a parent is shown or hidden, so an open search on a
        // hidden screen does not keep watching presses, though expanded_ stays true.
        if (event->type() == QEvent::Show)
            monitor_->install();
        else if (event->type() == QEvent::Hide)
            monitor_->remove();
    }
    return QWidget::eventFilter(watched, event);
}

void ProcessSearchItem::paintEvent(QPaintEvent*) {}

}  // namespace velnor::screens
