// The preference cards of the settings screen: monitoring, appearance, the system tray and
// diagnostics, and what their rows change.

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/settings/model/ResetEverything.h"
#include "features/settings/model/SettingsText.h"
#include "features/settings/view/MenuBarItemsSheet.h"
#include "features/settings/view/SettingsView.h"
#include "features/settings/view/ThemeSheet.h"
#include "insights/NotificationService.h"
#include "kit/ControlAccent.h"
#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/ToggleSwitch.h"
#include "platform/TrayHost.h"
#include "platform/UserDefaults.h"
#include "theme/ThemeService.h"
#include "update/UsageEvents.h"
#include "zones/DashboardLayout.h"

namespace velnor::settings {

using ui::hw::TextLine;
using ui::hw::Tint;

namespace {

// A pop-up button drawn in the kit's colours, so it follows light and dark like the rest of the
// screen: a rounded field, the current choice, and a small arrow at the right edge.
class PopupButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

    // As wide as the longest choice (and the current text), so a choice never shows cut and
    // the button keeps its width when another is picked.
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        int text = metrics.horizontalAdvance(this->text());
        if (const QMenu* choices = menu()) {
            for (const QAction* action : choices->actions())
                text = std::max(text, metrics.horizontalAdvance(action->text()));
        }
        // The width is the widest text plus 25, and 80 is the floor: a widest choice of 50 gives
        // 75 and is raised to 80, one of 100 gives 125.
        return {std::max(80, text + kChrome), metrics.height() + 8};
    }
    // The minimum equals the hint, so a layout that is short of room cannot take it from the
    // button and cut the choice.
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The room around the text: the leading inset and the arrow's column.
    static constexpr int kLeadingInset = 6;
    static constexpr int kArrowColumn = 16;
    // 6 + 16 + 3 = 25. In paintEvent the frame loses 1 to its half-pixel insets and the label
    // another 22, so a button as wide as its hint leaves the text 2 pixels to spare and the widest
    // choice is not elided by rounding.
    static constexpr int kChrome = kLeadingInset + kArrowColumn + 3;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Pulled in by half a pixel so that the 1-wide outline runs along pixel centres: it stays
        // sharp and none of it falls outside the widget.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(ui::resolveColor(*this, ui::primaryLabelColor(), 0.14), 1));
        p.setBrush(ui::resolveColor(*this, ui::controlBackgroundColor()));
        // While pressed, a faint wash of the label colour replaces the background brush set just
        // before; the outline pen stays the same.
        if (isDown())
            p.setBrush(ui::resolveColor(*this, ui::primaryLabelColor(), 0.10));
        p.drawRoundedRect(frame, 5, 5);
        const QColor ink =
            ui::resolveColor(*this, ui::primaryLabelColor(), isEnabled() ? 1.0 : 0.4);
        p.setPen(ink);
        p.setFont(font());
        const QRectF label = frame.adjusted(kLeadingInset, 0, -kArrowColumn, 0);
        p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(label.width())));
        // The arrow: a small chevron pointing down.
        const QPointF c(frame.right() - 8.5, frame.center().y());
        // The chevron is centred 8.5 from the frame's right edge and reaches 3.5 to either side,
        // so it covers 5 to 12 from the edge. That lies inside the 16 of kArrowColumn, which the
        // label leaves free.
        QPainterPath arrow;
        arrow.moveTo(c + QPointF(-3.5, -1.5));
        arrow.lineTo(c + QPointF(0, 2));
        arrow.lineTo(c + QPointF(3.5, -1.5));
        p.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow);
        // Painted last so that the fill does not cover it, and one pixel inside the frame so that
        // it is not clipped at the widget's edge.
        if (hasFocus())
            ui::paintFocusRing(p, frame.adjusted(1, 1, -1, -1), 5, *this);
    }
};

// Names the theme colour that tints the APPEARANCE card; the other three preference cards take
// fixed colours.
const QString kAccent = QStringLiteral("accent");

// Makes the empty body of a card and hands its layout out through `stack`, whose old value is
// overwritten. Margins and spacing are zero, so rows and dividers touch and the rows alone set the
// distances. The body belongs to `parent` and the layout to the body.
QWidget* rowStack(QWidget* parent, QVBoxLayout*& stack) {
    auto* body = new QWidget(parent);
    stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    return body;
}

}  // namespace

// The position in this list is the common key of the refresh menu: buildMonitoringContent adds its
// actions in this order, and refreshRateChoice and markedRefreshRate return such a position.
// Reordering the list is harmless as long as all of them keep reading it from here.
const QList<SettingsView::RefreshRateOption>& SettingsView::refreshRateOptions() {
    static const QList<RefreshRateOption> options{
        {QStringLiteral("Every second"), 1.0},
        {QStringLiteral("Every 2 seconds"), 2.0},
        {QStringLiteral("Every 5 seconds"), 5.0},
    };
    return options;
}

// Turns the stored interval into a position in refreshRateOptions. A missing value, or text that
// is no number, counts as the default interval; a number that is on offer gives its position, so a
// stored 2 or the text " 2 " gives 1; any other number, such as 3, gives nothing.
std::optional<int> SettingsView::refreshRateChoice(const platform::UserDefaults& defaults) {
    double seconds = prefkeys::kDefaultRefreshInterval;
    const QVariant stored = defaults.value(prefkeys::refreshInterval);
    if (stored.isValid()) {
        bool ok = false;
        const double number = stored.typeId() == QMetaType::QString
                                  ? stored.toString().trimmed().toDouble(&ok)
                                  : stored.toDouble(&ok);
        if (ok)
            seconds = number;  // also a number that is not finite: it matches no choice
    }
    const auto& options = refreshRateOptions();
    // Exact comparison is enough here, because 1, 2 and 5 have exact double values and the menu
    // stores those same constants.
    for (int i = 0; i < options.size(); ++i)
        if (options[i].seconds == seconds)
            return i;
    return std::nullopt;
}

// Makes the four cards, fills each from its own builder with the card as parent, then lays them
// out in pairs. The order of the card() calls decides both the pairing and the order on the
// screen.
void SettingsView::buildPreferenceRows() {
    // Registers each card in preferenceCards_ as it is made; the pairing below and shownColumn
    // both rely on that order.
    const auto card = [this](const QString& title, const QString& symbol, const Tint& tint) {
        auto* c = new SectionCard(title, symbol, tint, true, &env_.theme, column_);
        preferenceCards_.append(c);
        return c;
    };
    SectionCard* monitoring = card(QStringLiteral("MONITORING"), QStringLiteral("speedometer"),
                                   Tint::of(colors::orange()));
    monitoring->setContent(buildMonitoringContent(monitoring));
    SectionCard* appearance = card(QStringLiteral("APPEARANCE"),
                                   QStringLiteral("paintpalette.fill"), Tint::themed(kAccent));
    appearance->setContent(buildAppearanceContent(appearance));
    SectionCard* tray = card(QStringLiteral("SYSTEM TRAY"), QStringLiteral("menubar.rectangle"),
                             Tint::of(colors::purple()));
    tray->setContent(buildMenuBarContent(tray));
    SectionCard* diagnostics = card(QStringLiteral("DIAGNOSTICS"),
                                    QStringLiteral("waveform.path.ecg"), Tint::of(colors::green()));
    diagnostics->setContent(buildDiagnosticsContent(diagnostics));

    // Two rows of equal height: MONITORING beside APPEARANCE, SYSTEM TRAY beside DIAGNOSTICS.
    for (int i = 0; i < preferenceCards_.size(); i += 2) {
        // i = 0 pairs cards 0 and 1, i = 2 pairs cards 2 and 3. The number of cards has to stay
        // even, because i + 1 is read without a check.
        auto* row = new EqualHeightRow(kSpacing);
        columnLayout_->addLayout(row);
        row->addWidget(preferenceCards_[i]);
        row->addWidget(preferenceCards_[i + 1]);
    }
}

// Only builds the controls and their handlers; none of them shows a stored value yet. That is left
// to refreshPreferences, which the constructor calls once all cards exist.
QWidget* SettingsView::buildMonitoringContent(QWidget* parent) {
    QVBoxLayout* stack = nullptr;
    QWidget* body = rowStack(parent, stack);

    refreshRate_ = new PopupButton;
    refreshRate_->setAccessibleName(QStringLiteral("Refresh Rate"));
    // A press opens the menu at once; the button has no action of its own, so its clicks need no
    // handler.
    refreshRate_->setPopupMode(QToolButton::InstantPopup);
    refreshRate_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    refreshRate_->setFont(fonts::caption());
    // A stored value that is no choice leaves the label empty, not the button narrow.
    refreshMenu_ = new QMenu(refreshRate_);
    refreshChoices_ = new QActionGroup(refreshMenu_);
    // The optional policy permits a menu with nothing checked, which refreshPreferences needs when
    // the stored interval matches no choice.
    refreshChoices_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const RefreshRateOption& option : refreshRateOptions()) {
        QAction* action = refreshMenu_->addAction(option.label);
        action->setCheckable(true);
        refreshChoices_->addAction(action);
        // Copied into the handler, so each action carries its own period and needs no lookup when
        // it is picked.
        const double seconds = option.seconds;
        // Stored; the sampling hub takes the new period from its next pass.
        connect(action, &QAction::triggered, this, [this, seconds] {
            env_.defaults.setValue(prefkeys::refreshInterval, seconds);
            // Picking the choice that is already marked unchecks its action under the optional
            // policy, and writing an equal value need not make the store report a change.
            // Refreshing here puts the mark back in that case too.
            refreshPreferences();
        });
    }
    refreshRate_->setMenu(refreshMenu_);
    auto* refreshRow =
        new SettingsRow(QStringLiteral("Refresh Rate"), {}, refreshRate_, &env_.theme, body);
    // In a narrow column the title wraps; the choice always shows whole. A wrapped title draws
    // from its top, so it is centred in the row like the one-line titles of the other rows.
    refreshRow->titleLine()->setWrap(true);
    // Reaches into the row's layout, expecting the first item to be the nested layout that holds
    // the title. Each step is checked, so a row arranged in another way merely keeps its
    // alignment.
    if (auto* row = qobject_cast<QBoxLayout*>(refreshRow->layout())) {
        if (QLayout* labels = row->itemAt(0) ? row->itemAt(0)->layout() : nullptr)
            labels->setAlignment(refreshRow->titleLine(), Qt::AlignVCenter);
    }
    stack->addWidget(refreshRow);
    stack->addWidget(new RowDivider(body));

    binaryUnits_ = new ui::ToggleSwitch(QStringLiteral("Binary Units"));
    // Listens to clicked, which a user's press sends but setChecked does not. So
    // refreshPreferences can move the switch to the stored value without causing another write.
    connect(binaryUnits_, &QAbstractButton::clicked, this,
            [this](bool on) { env_.defaults.setValue(prefkeys::preferBinaryUnits, on); });
    stack->addWidget(
        new SettingsRow(QStringLiteral("Binary Units"),
                        QStringLiteral("Display sizes in KiB/MiB (1024) instead of KB/MB (1000)."),
                        binaryUnits_, &env_.theme, body));
    stack->addWidget(new RowDivider(body));

    alerts_ = new ui::ToggleSwitch(QStringLiteral("Alert Me About Issues"));
    connect(alerts_, &QAbstractButton::clicked, this, [this](bool on) {
        // The choice is stored whether or not permission is granted later, so the switch shows
        // what the user asked for and not what the system allows.
        env_.defaults.setValue(prefkeys::notificationsEnabled, on);
        requestNotificationPermission(on);
    });
    stack->addWidget(new SettingsRow(
        QStringLiteral("Alert Me About Issues"),
        QStringLiteral("Banner notifications when CPU, memory, or thermal cross thresholds."),
        alerts_, &env_.theme, body));
    return body;
}

// The swatch and the theme name are created empty and get their content from refreshThemeRow, both
// at the start and after each theme change.
QWidget* SettingsView::buildAppearanceContent(QWidget* parent) {
    QVBoxLayout* stack = nullptr;
    QWidget* body = rowStack(parent, stack);

    auto* summary = new QWidget;
    auto* line = new QHBoxLayout(summary);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    themeSwatch_ = new ui::ColorDot(14, theme::ColorPair(), summary);
    line->addWidget(themeSwatch_, 0, Qt::AlignVCenter);
    themeName_ = new TextLine({}, ui::hw::font::make(12), Tint::secondary(), &env_.theme, summary);
    themeName_->setHugging(true);
    line->addWidget(themeName_, 0, Qt::AlignVCenter);
    line->addWidget(ui::hw::symbolView(QStringLiteral("chevron.right"), 11, Tint::tertiary(),
                                       &env_.theme, QSize(12, 12), summary),
                    0, Qt::AlignVCenter);
    themeRow_ = new SettingsRow(QStringLiteral("Theme"), {}, summary, &env_.theme, body);
    themeRow_->setClickable(true);
    // Goes through the setter instead of opening the sheet directly, so the flag, its signal and
    // the sheet agree and a second click while it is open does nothing.
    connect(themeRow_, &QAbstractButton::clicked, this, [this] { setShowThemePicker(true); });
    stack->addWidget(themeRow_);
    stack->addWidget(new RowDivider(body));

    resetTiles_ =
        new SettingsRow(QStringLiteral("Reset Tile Layout"),
                        QStringLiteral("Restores the default dashboard arrangement."),
                        ui::hw::symbolView(QStringLiteral("arrow.counterclockwise"), 11,
                                           Tint::of(colors::orange()), &env_.theme, QSize(12, 12)),
                        &env_.theme, body);
    resetTiles_->titleLine()->setTint(Tint::of(colors::orange()));
    resetTiles_->setClickable(true);
    // Acts at once, without a question, unlike the full reset in the footer, which asks first.
    connect(resetTiles_, &QAbstractButton::clicked, this, &SettingsView::resetTileLayout);
    stack->addWidget(resetTiles_);
    return body;
}

// The "Customize Items" row and its divider are built in any case; refreshPreferences shows them
// only while the tray item is switched on.
QWidget* SettingsView::buildMenuBarContent(QWidget* parent) {
    QVBoxLayout* stack = nullptr;
    QWidget* body = rowStack(parent, stack);

    menuBar_ = new ui::ToggleSwitch(QStringLiteral("Show in System Tray"));
    // The switch stores the choice even without a tray: the item shows when a tray host comes.
    connect(menuBar_, &QAbstractButton::clicked, this,
            [this](bool on) { env_.defaults.setValue(prefkeys::menuBarEnabled, on); });
    // Built with the caption for a present tray, so that the row has a subtitle line to keep;
    // refreshTrayCaption then sets the text that fits.
    auto* trayRow = new SettingsRow(QStringLiteral("Show in System Tray"), trayCaption(true),
                                    menuBar_, &env_.theme, body);
    trayCaption_ = trayRow->subtitleLine();
    stack->addWidget(trayRow);
    if (env_.trayHost)
        connect(env_.trayHost, &platform::TrayHostWatch::hostPresenceChanged, this,
                &SettingsView::refreshTrayCaption);
    // Has to come after trayCaption_ is set, because it writes to that line without a check. Later
    // calls come from the tray host's signal.
    refreshTrayCaption();
    // Kept as a member because it must be hidden together with the row below it; otherwise a
    // hairline would remain at the bottom of the card.
    customizeDivider_ = new RowDivider(body);
    stack->addWidget(customizeDivider_);
    customizeItems_ =
        navigationRow(QStringLiteral("Customize Items"),
                      QStringLiteral("Reorder and hide items in the popover."), &env_.theme, body);
    connect(customizeItems_, &QAbstractButton::clicked, this,
            [this] { setShowMenuBarItems(true); });
    stack->addWidget(customizeItems_);
    return body;
}

// Without a tray host object there is nothing to ask, so the tray counts as present. With one, its
// current answer picks the caption.
void SettingsView::refreshTrayCaption() {
    trayCaption_->setText(trayCaption(!env_.trayHost || env_.trayHost->isHostPresent()));
}

// This card has a single row, so the row itself is returned as the body and no stack is needed.
// diagnosticsServer_ must already be known, since it selects the caption; the constructor sets it
// before it builds the cards.
QWidget* SettingsView::buildDiagnosticsContent(QWidget* parent) {
    shareDiagnostics_ = new ui::ToggleSwitch(QStringLiteral("Share Diagnostics"));
    connect(shareDiagnostics_, &QAbstractButton::clicked, this, [this](bool on) {
        // Stored first: the sender reads the setting as its gate.
        env_.defaults.setValue(prefkeys::shareDiagnostics, on);
        sendDiagnosticsOptIn(on);
    });
    auto* row =
        new SettingsRow(QStringLiteral("Share Diagnostics"), diagnosticsCaption(diagnosticsServer_),
                        shareDiagnostics_, &env_.theme, parent);
    diagnosticsCaption_ = row->subtitleLine();
    return row;
}

// Brings the controls of the preference cards to the stored values. It reads widgets from all the
// builders without checks, so it may run only after buildPreferenceRows. It writes nothing to the
// store, so the store's change signal can call it without starting a loop.
void SettingsView::refreshPreferences() {
    const std::optional<int> choice = refreshRateChoice(env_.defaults);
    const QList<QAction*> actions = refreshChoices_->actions();
    // An empty choice equals no index, so every action ends up unchecked. setChecked does not send
    // triggered, so the handler that stores an interval is not run.
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setChecked(choice == i);
    refreshRate_->setText(choice ? refreshRateOptions()[*choice].label : QString());

    // Moved by the store: toggled, not clicked, so nothing is asked or sent.
    const auto follow = [this](ui::ToggleSwitch* toggle, const QString& key) {
        // A key that was never stored reads as off.
        const bool on = env_.defaults.boolValue(key, false);
        if (toggle->isChecked() != on)
            toggle->setChecked(on);
        // Returns the stored value, so that the rows depending on the tray switch can follow it
        // below.
        return on;
    };
    follow(binaryUnits_, prefkeys::preferBinaryUnits);
    follow(alerts_, prefkeys::notificationsEnabled);
    // Without a server and token nothing is ever sent: the switch shows off and cannot be turned
    // on, and the stored choice stays as it was.
    {
        // follow is not used here, since it would show a stored "on" even without a server. With
        // "on" stored and no server this gives false: the switch shows off and is disabled, and
        // the store is left alone.
        const bool on =
            diagnosticsServer_ && env_.defaults.boolValue(prefkeys::shareDiagnostics, false);
        if (shareDiagnostics_->isChecked() != on)
            shareDiagnostics_->setChecked(on);
        shareDiagnostics_->setEnabled(diagnosticsServer_);
    }
    const bool tray = follow(menuBar_, prefkeys::menuBarEnabled);
    // Row and divider appear and vanish together with the stored tray choice, whether or not a
    // tray is present at the moment.
    customizeDivider_->setVisible(tray);
    customizeItems_->setVisible(tray);
}

// Reads the marks in the menu and not the store, so it tells what the user sees. It returns
// nothing when no action is checked.
std::optional<int> SettingsView::markedRefreshRate() const {
    const QList<QAction*> actions = refreshChoices_->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i]->isChecked())
            return i;
    return std::nullopt;
}

bool SettingsView::showsCustomizeItems() const {
    // isHidden asks only whether the row itself was hidden, so the answer holds even while the
    // whole screen is not on display, where isVisible would be false.
    return !customizeItems_->isHidden();
}

// Name and colour are taken from one palette, so they always belong together. The constructor
// connects this to changes of the custom themes as well as of the active preset, since the active
// theme can be edited without another one being picked.
void SettingsView::refreshThemeRow() {
    const theme::ThemePalette palette = env_.theme.activePalette();
    themeSwatch_->setColor(palette.accent());
    themeName_->setText(palette.name);
}

QString SettingsView::themeNameText() const {
    return themeName_->text();
}

theme::ColorPair SettingsView::themeSwatchColor() const {
    return themeSwatch_->color();
}

// Keeps the flag, its signal and the sheet in step. If the user closes the sheet, its callback
// comes back here with false and clears the flag. If code passes false, the flag is cleared first
// and the sheet closed after that, so the callback finds the value already set and returns.
void SettingsView::setShowThemePicker(bool show) {
    if (showThemePicker_ == show)
        return;
    // Set before the signal goes out, so a listener that calls back with the same value returns at
    // the check above instead of recursing.
    showThemePicker_ = show;
    emit showThemePickerChanged(show);
    if (show && !themeSheet_) {
        // The sheet opens over the window and not over this view, so it may outlast the view; the
        // guard turns the callback into nothing in that case.
        themeSheet_ = openThemeSheet(window(), env_.theme, [guard = QPointer<SettingsView>(this)] {
            if (guard)
                guard->setShowThemePicker(false);
        });
    } else if (!show && themeSheet_) {
        themeSheet_->close();
    }
}

// Works in the same steps as setShowThemePicker. The sheet is handed the store itself, so its
// changes do not pass through this view.
void SettingsView::setShowMenuBarItems(bool show) {
    if (showMenuBarItems_ == show)
        return;
    showMenuBarItems_ = show;
    emit showMenuBarItemsChanged(show);
    if (show && !menuBarItemsSheet_) {
        menuBarItemsSheet_ = openMenuBarItemsSheet(window(), env_.defaults, env_.theme,
                                                   [guard = QPointer<SettingsView>(this)] {
                                                       if (guard)
                                                           guard->setShowMenuBarItems(false);
                                                   });
    } else if (!show && menuBarItemsSheet_) {
        menuBarItemsSheet_->close();
    }
}

// Four separate writes: the zone order gets its explicit default, while sizes, hidden zones and
// style variants become empty text. A layout key added later has to be added here too, or the
// reset will leave it as it was.
void SettingsView::resetTileLayout() {
    env_.defaults.setValue(dashboard::layoutkeys::zoneOrder, dashboard::kDefaultZoneOrder);
    env_.defaults.setValue(dashboard::layoutkeys::tileSizes, QString());
    env_.defaults.setValue(dashboard::layoutkeys::hiddenZones, QString());
    env_.defaults.setValue(dashboard::layoutkeys::tileStyleVariants, QString());
}

// Called only from the click on the alerts switch, so a change that comes from the store does not
// ask the user. Without a notification service the choice is still stored and nothing is asked.
void SettingsView::requestNotificationPermission(bool on) {
    // Turning alerts off revokes nothing; the answer to the request is not used.
    if (on && env_.notifications)
        env_.notifications->requestAuthorization();
}

// Switching on hands over one launch event; switching off hands over nothing. Callers have to
// store the new setting first, or the sender's gate would still see the old one.
void SettingsView::sendDiagnosticsOptIn(bool on) {
    // The sender's own gate decides whether anything leaves the machine.
    if (on && env_.sendUsageEvent)
        env_.sendUsageEvent(kEventsPath, update::launchEventBody());
}

}  // namespace velnor::settings
