/*
 * Builds the tray panel as a fixed-width column of header, scrolling list and footer, and keeps
 * its figures in step with the monitor, theme, wellness reading and row settings. Signals
 * connected by setLive lead to refresh, which takes one judgement from the model and passes it on
 * to the badge and the rows. Rows are made anew only when the list of items differs from the one
 * last shown; otherwise the existing rows take new contents, and the list's height is then fitted
 * to them. Clicks travel the other way, through the callbacks in env_, with the panel closed
 * before the window is shown or the application ends.
 */
#include "features/tray/view/MenuBarView.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/SystemMonitor.h"
#include "features/tray/model/MenuBarNavigation.h"
#include "features/tray/model/MenuBarRows.h"
#include "features/tray/view/MenuBarRowButton.h"
#include "insights/IntelligenceService.h"
#include "kit/ControlAccent.h"
#include "kit/HealthBadge.h"
#include "kit/KitColors.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/VelnorLogo.h"
#include "platform/UserDefaults.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

namespace {

// A hairline across the panel.
class MenuBarDivider final : public QWidget {
public:
    explicit MenuBarDivider(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), resolveColor(*this, primaryLabelColor(), 0.1));
    }
};

// The word beside the mark in the header.
class MenuBarTitle final : public QWidget {
public:
    explicit MenuBarTitle(QWidget* parent = nullptr) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The fixed size policy makes this hint the widget's real size, so the font and the word must
    // match those in paintEvent or the drawn title gets cut off.
    QSize sizeHint() const override {
        const QFontMetrics fm(tilefont::make(13, QFont::DemiBold));
        return QSize(fm.horizontalAdvance(QStringLiteral("Velnor")) + 2, fm.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(tilefont::make(13, QFont::DemiBold));
        p.setPen(resolveColor(*this, primaryLabelColor()));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velnor"));
    }
};

}  // namespace

// A footer button: a symbol and a word centred on a rounded bezel that fills its share.
class MenuBarFooterButton final : public QAbstractButton {
public:
    MenuBarFooterButton(const QString& symbol, const QString& text, QWidget* parent = nullptr)
        : QAbstractButton(parent), symbol_(symbol) {
        setText(text);
        setAccessibleName(text);
        // Makes Qt repaint the button when the pointer enters or leaves, which the underMouse()
        // shade in paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(tilefont::make(13));
        // A little wider than what paintEvent draws: text 70 wide gives 16 + 6 + 70 + 24 = 116
        // against a drawn 15 + 6 + 70 = 91, which leaves 12.5 on each side.
        return QSize(16 + 6 + fm.horizontalAdvance(text()) + 24, 26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Pressed is tested before hovered, because a button held down is normally under the
        // pointer as well.
        const double strength = isDown() ? 0.16 : underMouse() ? 0.11 : 0.07;
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, primaryLabelColor(), strength));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        const QFont f = tilefont::make(13);
        const QFontMetricsF fm(f);
        const double tw = fm.horizontalAdvance(text());
        const double total = 15 + 6 + tw;
        // Centres symbol, gap and text as one group: in a button 144 wide with text 70 wide, x is
        // (144 - 91) / 2 = 26.5 and the text starts 21 further on, at 47.5.
        double x = (width() - total) / 2;
        const QColor primary = resolveColor(*this, primaryLabelColor());
        platform::Symbols::paint(p, QRectF(x, (height() - 15) / 2.0, 15, 15), symbol_, primary);
        x += 15 + 6;
        p.setFont(f);
        p.setPen(primary);
        p.drawText(QRectF(x, 0, tw + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus())
            paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 6, *this);
    }

private:
    QString symbol_;
};

// The argument is moved into env_, so model_ must be built from env_ and not from the argument.
// This works because env_ is declared before model_ in the class.
MenuBarView::MenuBarView(MenuBarEnvironment environment, QWidget* parent)
    : QWidget(parent),
      env_(std::move(environment)),
      model_(env_.monitor, env_.defaults, env_.theme, env_.clock) {
    setFixedWidth(popoverWidth);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("Velnor"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Widgets created here without a parent get one when a layout or the scroll area takes them,
    // so Qt deletes them along with the view.
    header_ = new QWidget;
    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(14, 10, 14, 10);
    header->setSpacing(10);
    header->addWidget(new VelnorLogoView(18), 0, Qt::AlignVCenter);
    header->addWidget(new MenuBarTitle, 0, Qt::AlignVCenter);
    header->addStretch(1);
    badge_ = new dashboard::HealthBadge(env_.theme, model_.headerStatus());
    QSizePolicy keepRoom = badge_->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);  // the header keeps its height while it waits
    badge_->setSizePolicy(keepRoom);
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    column->addWidget(header_);
    column->addWidget(new MenuBarDivider);

    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(10, 10, 10, 10);
    listLayout_->setSpacing(4);
    // Holds the list within its layout's minimum and maximum sizes, so the resizable scroll area
    // scrolls instead of squeezing the rows below their minimum height.
    listLayout_->setSizeConstraint(QLayout::SetMinAndMaxSize);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(list_);
    // Both fills are turned off only after setWidget, because that call switches the list's own
    // background fill on.
    scroll_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    column->addWidget(scroll_);
    column->addWidget(new MenuBarDivider);

    auto* footerBox = new QWidget;
    auto* footer = new QHBoxLayout(footerBox);
    footer->setContentsMargins(12, 10, 12, 10);
    footer->setSpacing(8);
    openButton_ =
        new MenuBarFooterButton(QStringLiteral("macwindow"), QStringLiteral("Open Velnor"));
    quitButton_ = new MenuBarFooterButton(QStringLiteral("power"), QStringLiteral("Quit"));
    footer->addWidget(openButton_, 1);
    footer->addWidget(quitButton_, 1);
    column->addWidget(footerBox);
    connect(openButton_, &QAbstractButton::clicked, this, [this] { openMainWindow(); });
    connect(quitButton_, &QAbstractButton::clicked, this, [this] { quit(); });

    // Must come last: it uses the badge, the list layout and the scroll area. It fills the panel
    // once even though no signal is connected yet.
    refresh();
}

// Cuts the connections while the members still exist, so no late signal can run refresh on a
// half-destroyed view.
MenuBarView::~MenuBarView() {
    setLive(false);
}

// Defined here because the header only forward-declares the button class, and the conversion to
// QAbstractButton needs its full definition.
QAbstractButton* MenuBarView::openButton() const {
    return openButton_;
}

QAbstractButton* MenuBarView::quitButton() const {
    return quitButton_;
}

// The connection list doubles as the live flag, so a repeated call returns early and never
// connects a signal twice. Going off leaves the last figures on show.
void MenuBarView::setLive(bool live) {
    if (live == isLive())
        return;
    if (!live) {
        for (const QMetaObject::Connection& c : connections_)
            disconnect(c);
        connections_.clear();
        return;
    }
    const auto again = [this] { refresh(); };
    connections_.push_back(
        connect(&env_.monitor, &engine::SystemMonitor::passFinished, this, again));
    connections_.push_back(
        connect(&env_.monitor, &engine::SystemMonitor::diskChanged, this, again));
    connections_.push_back(
        connect(&env_.theme, &theme::ThemeService::activePresetIDChanged, this, again));
    connections_.push_back(
        connect(&env_.theme, &theme::ThemeService::customThemesChanged, this, again));
    connections_.push_back(
        connect(&env_.intelligence, &insights::IntelligenceService::wellnessChanged, this, again));
    // Only the two settings that decide which rows appear, and in what order, cause a refresh;
    // changes to other keys are ignored here.
    connections_.push_back(connect(
        &env_.defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == menubarkeys::itemOrder || key == menubarkeys::hiddenItems)
                refresh();
        }));
    // Catches up with whatever changed while nothing was connected.
    refresh();
}

void MenuBarView::refresh() {
    // One judgement serves the item list, the badge and the rows, so they all describe the same
    // moment.
    const MenuBarJudgement judgement = model_.judge();
    const QList<MenuBarItem> items = judgement.visibleItems(
        MenuBarItem::orderedItems(model_.orderRaw()), MenuBarItem::hiddenItems(model_.hiddenRaw()));
    // The comparison includes order, so moving an item rebuilds the rows just as hiding one does.
    if (items != shownItems_)
        rebuildRows(items);
    badge_->setStatus(judgement.headerStatus());
    badge_->setVisible(judgement.isMeasured());
    updateRows(judgement);
}

void MenuBarView::rebuildRows(const QList<MenuBarItem>& items) {
    ++rebuilds_;
    // Deleting a row also removes it from the layout and drops its click connection. The pointers
    // in rows_ dangle until the clear below, so nothing may use them in between.
    for (MenuBarRow* row : rows_)
        delete row;
    rows_.clear();
    // Rows are kept by position: a repeated item gives a row of its own each time.
    for (MenuBarItem item : items) {
        auto* row = new MenuBarRow(item, list_);
        // The item is captured by value, since the loop variable is gone by the time of a click.
        connect(row, &QAbstractButton::clicked, this, [this, item] { openSection(item); });
        listLayout_->addWidget(row);
        rows_.push_back(row);
    }
    shownItems_ = items;
    scroll_->setVisible(true);
}

void MenuBarView::updateRows(const MenuBarJudgement& judgement) {
    // Filled at the first wellness row and reused for a repeated one; without such a row the rings
    // are not asked for at all.
    std::optional<MenuBarRow::Wellness> wellness;
    const theme::ByteUnits units = byteUnits(*this);
    for (MenuBarRow* row : rows_) {
        if (row->item() == MenuBarItem::wellness) {
            if (!wellness) {
                MenuBarRow::Wellness w;
                const auto rings = judgement.rings();
                for (int i = 0; i < 3; ++i) {
                    w.values[i] = rings[i].value;
                    w.colors[i] = rings[i].color;
                }
                w.headline = judgement.healthHeadline();
                // Without a reading the summary stays empty, which is how the row is told there is
                // none.
                if (const auto& reading = env_.intelligence.wellness())
                    w.summary = reading->summary;
                wellness = std::move(w);
            }
            row->setWellness(*wellness);
        } else {
            row->setContent(menuBarRowContent(row->item(), judgement, env_.monitor, units));
        }
    }
    // Runs after the rows have their new contents, because a row's height can depend on its text.
    fitListHeight();
}

void MenuBarView::fitListHeight() {
    // The list is as tall as its rows, up to 720 points; beyond that it scrolls.
    int content = listLayout_->contentsMargins().top() + listLayout_->contentsMargins().bottom();
    // 320 less the margins of 10 on each side gives 300. Two rows 40 high then need 20 + 40 + 4 +
    // 40 = 104.
    const int rowWidth = popoverWidth - listLayout_->contentsMargins().left() -
                         listLayout_->contentsMargins().right();
    for (size_t i = 0; i < rows_.size(); ++i)
        content += rows_[i]->heightForWidth(rowWidth) + (i > 0 ? listLayout_->spacing() : 0);
    // With no rows the margins are dropped too, so the list takes no space.
    if (rows_.empty())
        content = 0;
    const int height = std::min(content, kMaxListHeight);
    // The minimum height is checked as well because the current height could match by chance
    // before it was ever fixed. Unchanged heights skip the resize of the whole panel.
    if (scroll_->height() != height || scroll_->minimumHeight() != height) {
        scroll_->setFixedHeight(height);
        adjustSize();
    }
}

QSize MenuBarView::sizeHint() const {
    return QSize(popoverWidth, QWidget::sizeHint().height());
}

void MenuBarView::openSection(MenuBarItem item) {
    // Set before the window is presented, so the section is already waiting when it appears.
    env_.menuBarNav.setPendingSection(item.section());
    openMainWindow();
}

void MenuBarView::openMainWindow() {
    // Calling an empty std::function throws, so a callback that was not supplied is skipped.
    if (env_.closePanel)
        env_.closePanel();
    if (env_.presentMainWindow)
        env_.presentMainWindow();
}

void MenuBarView::quit() {
    if (quitting_)
        return;
    // Set before the callbacks run and never reset, so a second click or a call made from within
    // them does nothing.
    quitting_ = true;
    if (env_.closePanel)
        env_.closePanel();
    if (env_.quit)
        env_.quit();
}

}  // namespace velnor::ui
