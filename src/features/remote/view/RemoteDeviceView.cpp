/*
 * Shows one of four states in a single scrolled column: the off card, the sign-in card, the device
 * list or the page of the selected device. Signals of the service and its cloud part set bits in
 * `pending_`, and one queued run then updates the open device page, refills parts of the list or
 * builds the whole content anew. `mainContent` chooses the state, and `state_` then decides which
 * signals matter and whether the timer for the relative times runs. List updates reuse the tiles
 * kept in `tiles_`, so a poll need not replace a tile that is in use.
 */
#include "features/remote/view/RemoteDeviceView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

#include "features/remote/model/RemoteTileLayout.h"
#include "features/remote/view/RemoteDeviceDetail.h"
#include "features/remote/view/RemoteDeviceViewHelpers.h"
#include "features/remote/view/RemoteScreenWidgets.h"
#include "features/remote/view/StackLayouts.h"
#include "kit/KitColors.h"
#include "kit/ScreenBar.h"
#include "kit/SettingsKit.h"
#include "kit/SoftTile.h"
#include "kit/SyncFolderStep.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteMonitorService.h"
#include "theme/RelativeDate.h"
#include "theme/ThemeService.h"

namespace velnor::remote {

using monitorscreen::ScreenState;
using monitorscreen::Tone;
using settings::KitButton;
using ui::hw::TextLine;
using ui::hw::Tint;
using namespace deviceview;

namespace {

// The platform's standard spacing around the column.
constexpr int kInset = 16;

}  // namespace

// The view holds the tile layout itself, so the arrangement carries over from one device page to
// the next. The layout is given a function instead of a device because the selection changes
// during the view's life, and each call reads the current one.
RemoteDeviceView::RemoteDeviceView(const Environment& environment, QWidget* parent)
    : QWidget(parent),
      env_(environment),
      tileLayout_(std::make_unique<RemoteTileLayout>(
          env_.defaults, [service = &env_.remote] { return service->selectedDevice(); })),
      cardPictures_(std::make_shared<ui::SoftTilePictures>()) {
    // Promises Qt that `paintEvent` covers the whole exposed area, so Qt does not clear it first.
    // The fill in `paintEvent` must therefore stay complete and opaque, or old pixels would
    // remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("remoteDeviceView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new ui::ScreenBar(kTitle, this);
    layout->addWidget(bar_);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, which is what `measureWidth` relies on.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown: a bar that came and went would change the measured width.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Neither the scroll area nor its viewport paints a background, so the page colour drawn by
    // this view shows through.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    column_ = plain();
    auto* columnLayout = new StackLayout(20, column_);
    columnLayout->setContentsMargins(kInset, kInset, kInset, kInset);
    scroll_->setWidget(column_);
    // Has to come after `setWidget`, which turns the widget's background filling on.
    column_->setAutoFillBackground(false);
    // The column's own resize and show events drive `measureWidth`.
    column_->installEventFilter(this);
    layout->addWidget(scroll_, 1);

    observe();
    // The content is built when the screen comes into view.
}

// QObject would drop these connections only in its own destructor, when the members the slots use
// are already gone. They are cut here, and the timer is stopped, while the object is still whole.
RemoteDeviceView::~RemoteDeviceView() {
    cancelRetime();
    disconnect(&env_.remote, nullptr, this, nullptr);
    disconnect(&env_.remote.cloud(), nullptr, this, nullptr);
}

// In the other states the flag is just stored, since only the list has a diagnostics panel to
// renew.
void RemoteDeviceView::setShowDiagnostics(bool shown) {
    if (showDiagnostics_ == shown)
        return;
    showDiagnostics_ = shown;
    if (state_ == ScreenState::deviceList)
        scheduleRebuild(footerPart);
}

// Sign-in and selection can change which state is shown, so they ask for everything. The other
// signals touch one part of the list: the header, the devices or the footer, which is this
// device's row and the diagnostics panel.
void RemoteDeviceView::observe() {
    RemoteMonitorService& r = env_.remote;
    // Each signal names what it may change; scheduleRebuild drops what the state shown does not
    // read.
    connect(&r, &RemoteMonitorService::isSignedInChanged, this,
            [this] { scheduleRebuild(allParts); });
    connect(&r, &RemoteMonitorService::selectedDeviceChanged, this,
            [this] { scheduleRebuild(allParts); });
    connect(&r, &RemoteMonitorService::displayNameChanged, this,
            [this] { scheduleRebuild(headerPart); });
    connect(&r, &RemoteMonitorService::emailChanged, this, [this] { scheduleRebuild(headerPart); });
    connect(&r, &RemoteMonitorService::remoteDevicesChanged, this,
            [this] { scheduleRebuild(devicesPart); });
    connect(&r, &RemoteMonitorService::blockedDevicesChanged, this,
            [this] { scheduleRebuild(devicesPart); });
    CloudKitRemoteService& cloud = r.cloud();
    connect(&cloud, &CloudKitRemoteService::lastPublishedAtChanged, this,
            [this] { scheduleRebuild(footerPart); });
    connect(&cloud, &CloudKitRemoteService::availabilityChanged, this,
            [this] { scheduleRebuild(footerPart); });
    connect(&cloud, &CloudKitRemoteService::lastErrorChanged, this,
            [this] { scheduleRebuild(footerPart); });
    connect(&cloud, &CloudKitRemoteService::folderAnswersChanged, this,
            [this] { scheduleRebuild(footerPart); });
}

// Collects what has changed and queues at most one run for it. The tests on `allParts` here and in
// `runRebuild` tell a full rebuild from a partial one only as long as it shares no bit with the
// header, devices and footer flags.
void RemoteDeviceView::scheduleRebuild(unsigned parts) {
    // What each state reads: the off card nothing of the service, the sign-in card only the
    // sign-in state, the device page the sign-in state and the selection.
    switch (state_) {
        // No signal leads out of this state. The setting is read again in `handleAppear`, when the
        // screen is next shown.
        case ScreenState::monitoringOff:
            return;
        case ScreenState::signIn:
        case ScreenState::deviceDetail:
            if (!(parts & allParts))
                return;
            break;
        case ScreenState::deviceList:
            break;
    }
    // Has to be read before the new bits go in. If the name and then the email change in one turn,
    // the first call finds 0 and queues a run; the second finds the header bit set and only adds
    // to it, so the header is made once. Queuing also lets the handler that raised the signal
    // finish before its widgets are replaced.
    const bool queued = pending_ != 0;
    pending_ |= parts;
    if (!queued)
        QMetaObject::invokeMethod(this, &RemoteDeviceView::runRebuild, Qt::QueuedConnection);
}

// The queued half of `scheduleRebuild`. It takes the cheapest way that fits: new texts in the open
// device page, a full rebuild, or a refill of the named list parts.
void RemoteDeviceView::runRebuild() {
    const unsigned parts = pending_;
    // Cleared before the work, so that a signal raised during it queues a run of its own.
    pending_ = 0;
    // Nothing is left to do when `rebuildNow` ran between the queuing and this call, since it
    // clears the bits too.
    if (!parts)
        return;
    if (state_ == ScreenState::deviceDetail) {
        // A poll that changes the selected device's own fields keeps its page.
        auto* page = qobject_cast<ui::RemoteDeviceDetail*>(content_.data());
        const std::optional<RemoteDevice> selected = env_.remote.selectedDevice();
        // The page stays only while it would still be the right state for the same device: the
        // same id, signed in and monitoring on. The setting sends no signal here, so it is read
        // afresh. If one condition fails, the rebuild below chooses the state again.
        if (page && selected && selected->id == page->device().id && env_.remote.isSignedIn() &&
            env_.defaults.boolValue(RemoteMonitorService::kEnabledKey, false)) {
            page->setDevice(*selected);
            return;
        }
    }
    // A partial fill needs a list that is standing. It does not choose the state again, so
    // whatever may change the state has to come with `allParts`.
    if ((parts & allParts) || state_ != ScreenState::deviceList || !listLayout_) {
        rebuildNow();
        return;
    }
    fillList(parts);
}

// Chooses the state again and swaps the whole content, keeping the scroll position. It may be
// called directly, as `handleAppear` does, or through the queue.
void RemoteDeviceView::rebuildNow() {
    // A full build covers every part that was waiting; a run already queued will find 0 and
    // return.
    pending_ = 0;
    const int scrollValue = scroll_->verticalScrollBar()->value();
    // The new content is made while the old one still stands. `mainContent` also sets `state_` and
    // `listLayout_`, so from here on they describe the new content.
    QWidget* next = mainContent();
    auto* layout = static_cast<StackLayout*>(column_->layout());
    if (content_) {
        layout->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = next;
    layout->addWidget(next);
    built_ = true;
    // The layout runs before the scroll value goes back, because the bar limits a value to the
    // range it has at that moment. A position beyond what the new content allows ends at that
    // limit.
    layout->activate();
    scroll_->verticalScrollBar()->setValue(scrollValue);
    // Only the list shows times that age, so each change of state starts or stops the timer here.
    if (state_ == ScreenState::deviceList)
        scheduleRetime();
    else
        cancelRetime();
}

QString RemoteDeviceView::relative(const QDateTime& date) const {
    return theme::relativeDateText(date, env_.clock);
}

// --- Frame ---------------------------------------------------------------------------------------

void RemoteDeviceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They bring no refresh and no rebuild, only the timer that `hideEvent` stopped.
    if (!event->spontaneous())
        handleAppear();
    // Does no harm after `handleAppear`, whose rebuild may have started the timer already:
    // `scheduleRetime` returns when one is waiting.
    scheduleRetime();
}

void RemoteDeviceView::hideEvent(QHideEvent* event) {
    cancelRetime();
    QWidget::hideEvent(event);
}

// Asks the service for fresh devices and a publication, then builds from the values it holds at
// that point. Later changes come in through the signals connected in `observe`.
void RemoteDeviceView::handleAppear() {
    env_.remote.refreshDevicesTask();
    env_.remote.publishNow();
    // The setting is not bound: a change made elsewhere shows when the screen comes back.
    rebuildNow();
}

void RemoteDeviceView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), ui::resolveColor(*this, ui::pageColor()));
}

bool RemoteDeviceView::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed; it goes on to the column through the base class.
    if (watched == column_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        measureWidth();
    return QWidget::eventFilter(watched, event);
}

// The width inside the column's insets, announced only when it changes. A column 600 wide gives
// 600 - 2 * 16 = 568; one narrower than 32 gives 0, not a negative width.
void RemoteDeviceView::measureWidth() {
    const double width = std::max(0, column_->width() - 2 * kInset);
    if (width == containerWidth_)
        return;
    containerWidth_ = width;
    emit containerWidthChanged(width);
}

// --- States --------------------------------------------------------------------------------------

QWidget* RemoteDeviceView::mainContent() {
    RemoteMonitorService& r = env_.remote;
    // The sign-in and the selection are passed as functions, so they are read when `screenState`
    // asks for them.
    state_ = monitorscreen::screenState(
        env_.defaults.boolValue(RemoteMonitorService::kEnabledKey, false),
        [&] { return r.isSignedIn(); }, [&] { return r.selectedDevice().has_value(); });
    // Cleared for every state and set again only by `deviceList`. Otherwise it would point into a
    // list that `rebuildNow` is about to delete, and a later partial fill would write there.
    listLayout_ = nullptr;
    switch (state_) {
        case ScreenState::monitoringOff:
            return monitoringOffCard();
        case ScreenState::signIn:
            return signInCard();
        case ScreenState::deviceList:
            return deviceList();
        case ScreenState::deviceDetail:
            // The selection is dereferenced unchecked, which relies on `screenState` giving this
            // state only when the selection test holds.
            return deviceDetail(*r.selectedDevice());
    }
    return monitoringOffCard();
}

namespace {

// The frame of the two cards: centred content, 20 apart, 40 inside the card.
ui::SoftTile* stateCard(const QString& symbol, const Tint& symbolTint, const QString& title,
                        const QString& text, const theme::ThemeService* theme) {
    // Made without a parent; `rebuildNow` gives it one by adding it to the column's layout.
    auto* card = new ui::SoftTile(16);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(20);
    column->addWidget(ui::hw::symbolView(symbol, 52, symbolTint, theme, QSize(60, 60), card), 0,
                      Qt::AlignHCenter);
    auto* heading = new TextLine(title, textstyle::make(textstyle::kTitle3, QFont::DemiBold),
                                 Tint::primary(), theme, card);
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    heading->setObjectName(QStringLiteral("cardTitle"));
    column->addWidget(heading);
    column->addWidget(wrapping(text, textstyle::make(textstyle::kSubheadline), Tint::secondary(),
                               theme, Qt::AlignHCenter | Qt::AlignTop, card));
    return card;
}

}  // namespace

QWidget* RemoteDeviceView::monitoringOffCard() {
    QWidget* card =
        stateCard(QStringLiteral("network.slash"), Tint::secondary(),
                  QStringLiteral("Remote Monitoring is Off"),
                  QStringLiteral("Enable Remote Monitoring in Settings to watch another "
                                 "computer running Velnor from this device."),
                  &env_.theme);
    card->setObjectName(QStringLiteral("monitoringOffCard"));
    // No button: monitoring is turned on in Settings.
    return card;
}

QWidget* RemoteDeviceView::signInCard() {
    ui::SoftTile* card = stateCard(
        QStringLiteral("person.badge.shield.checkmark"), Tint::of(tones::blue()),
        QStringLiteral("Use Velnor Sync"),
        QStringLiteral("Velnor links your devices through a sync folder of your own. Your stats "
                       "never leave it."),
        &env_.theme);
    card->setObjectName(QStringLiteral("signInCard"));
    auto* button =
        new KitButton(QStringLiteral("Continue with Velnor Sync"), KitButton::Style::prominent,
                      KitButton::Size::regular, QStringLiteral("icloud.fill"), card);
    button->setObjectName(QStringLiteral("signInButton"));
    button->setMaximumLabelSize(QSize(240, 30));
    button->setTint(tones::blue());
    // The cast depends on `stateCard` using a QVBoxLayout. Changing the layout there means
    // changing this line too.
    static_cast<QVBoxLayout*>(card->layout())->addWidget(button, 0, Qt::AlignHCenter);
    connect(button, &QAbstractButton::clicked, this, &RemoteDeviceView::signIn);
    return card;
}

void RemoteDeviceView::signIn() {
    // The answer may come after the service is gone, so the callback holds a guarded pointer and
    // not the reference in `env_`. It captures nothing of the view.
    QPointer<RemoteMonitorService> service(&env_.remote);
    // The prompt's answer belongs to this view: once it is closed, nothing runs.
    chooseSyncFolderThenSignIn(
        this, {env_.folderChooser, env_.syncFolder, env_.folderSharing, &env_.theme}, [service] {
            if (service)
                RemoteMonitorService::signInTask(*service);
        });
}

QWidget* RemoteDeviceView::deviceDetail(const RemoteDevice& device) {
    auto* page = new ui::RemoteDeviceDetail(env_.remote, *tileLayout_, &env_.theme, env_.clock,
                                            env_.scheduler, device);
    page->setObjectName(QStringLiteral("deviceDetail"));
    // The signal reports only changes, so a page made after the last one would keep its unmeasured
    // width of 0. It therefore gets the present width here and later ones through the connection,
    // which ends with the page.
    page->setContainerWidth(containerWidth_);
    connect(this, &RemoteDeviceView::containerWidthChanged, page,
            &ui::RemoteDeviceDetail::setContainerWidth);
    return page;
}

// --- Device list ---------------------------------------------------------------------------------

QWidget* RemoteDeviceView::deviceList() {
    // The cards' shadows reach past the list's and the sections' visible edges.
    auto* list = new ShadowRoomBox;
    list->setObjectName(QStringLiteral("deviceList"));
    listLayout_ = new StackLayout(16, list);
    // Leaves room inside the list for the shadows that its cards draw around themselves.
    listLayout_->setContentsMargins(ui::SoftTile::shadowMargins());
    // These still point into the previous list, which `rebuildNow` deletes as a whole. Without the
    // reset, `fillList` would update widgets of that old list and leave the new one without them.
    header_ = devices_ = removed_ = thisDevice_ = panel_ = nullptr;
    deviceCount_ = nullptr;
    deviceGrid_ = nullptr;
    tiles_.clear();
    // No value means that nothing has been compared yet, so the first fill handles the removed
    // devices even when their list equals the last one shown.
    shownBlocked_.reset();
    fillList(headerPart | devicesPart | footerPart);
    return list;
}

// Renews the named parts of the standing list. Each part has a slot that may be null, and what can
// be updated in place is. Only when a slot gets another widget is the order of the list set up
// again.
void RemoteDeviceView::fillList(unsigned parts) {
    QWidget* list = listLayout_->parentWidget();
    bool replaced = false;
    // The old widget goes on a later turn: it may be the one whose handler is running.
    const auto replace = [&](QPointer<QWidget>& slot, QWidget* next) {
        // The old widget leaves the layout and is hidden at once, so it takes no room during the
        // time until it is deleted.
        if (slot) {
            listLayout_->removeWidget(slot);
            slot->hide();
            slot->deleteLater();
        }
        slot = next;
        replaced = true;
    };
    if (parts & headerPart)
        replace(header_, listHeader());
    if (parts & devicesPart) {
        // Entries naming this device (another computer removed it) are not shown here.
        QList<BlockedDevice> blocked = env_.remote.shownBlockedDevices();
        fillDevices(replace);
        // An unchanged list keeps its section. An empty one puts null into the slot, and the
        // placing loop below skips it.
        if (!shownBlocked_ || *shownBlocked_ != blocked) {
            replace(removed_, blocked.isEmpty() ? nullptr : removedDevicesSection(blocked));
            shownBlocked_ = std::move(blocked);
        }
    }
    if (parts & footerPart) {
        // Both update functions answer false when the widget has to be made anew. That is the only
        // case in which the footer replaces anything.
        if (!updateThisDeviceRow())
            replace(thisDevice_, thisDeviceRow());
        if (!updateDiagnosticsPanel())
            replace(panel_, diagnosticsPanel());
    }
    // Updates in place leave the widgets where they are, so the order below still holds.
    if (!replaced)
        return;
    // Header, devices or empty state, removed devices, this device, diagnostics.
    while (QLayoutItem* item = listLayout_->takeAt(0))
        delete item;
    for (QWidget* w :
         {header_.data(), devices_.data(), removed_.data(), thisDevice_.data(), panel_.data()}) {
        if (!w)
            continue;
        // Sections made without a parent get one here. Changing the parent hides a widget, hence
        // the `show` below.
        if (w->parentWidget() != list)
            w->setParent(list);
        listLayout_->addWidget(w);
        w->show();
    }
}

// Brings the device part in line with the service's list: the empty state, a new section or an
// update of the standing one. Tiles survive where possible, so an open menu is not torn away by a
// poll.
void RemoteDeviceView::fillDevices(
    const std::function<void(QPointer<QWidget>&, QWidget*)>& replace) {
    const QList<RemoteDevice>& devices = env_.remote.remoteDevices();
    // The slot holds either the section or the empty state, and the object name tells which. Both
    // names are therefore part of the logic and must match those set in `devicesSection` and
    // `emptyState`.
    const bool section = devices_ && devices_->objectName() == QLatin1String("devicesSection");
    bool menuOpen = false;
    for (const QPointer<DeviceTile>& tile : std::as_const(tiles_))
        menuOpen = menuOpen || (tile && tile->isMenuOpen());
    if (devices.isEmpty()) {
        // A tile whose menu is open stays until the menu closes (menuClosed asks again).
        if (section && menuOpen)
            return;
        if (!devices_ || devices_->objectName() != QLatin1String("emptyState")) {
            tiles_.clear();
            replace(devices_, emptyState());
        }
        return;
    }
    if (!section || !deviceGrid_ || !deviceCount_) {
        // Cleared first, because `devicesSection` enters its new tiles here through `deviceRow`.
        // The old tiles go with the section that holds them.
        tiles_.clear();
        replace(devices_, devicesSection());
        return;
    }
    // In place: the count, each listed device's tile (made only for a new device), the order.
    // Computers with one name and one model are one device whichever of them wrote last: its
    // tile stays and shows the newest one.
    deviceCount_->setText(QString::number(devices.size()));
    QList<QWidget*> order;
    QSet<QString> listed;
    for (const RemoteDevice& device : devices) {
        const QString key = deviceKey(device);
        listed.insert(key);
        // Null for a key not seen before and also for a tile that has been deleted; both get a new
        // tile, which `deviceRow` enters under the same key.
        DeviceTile* tile = tiles_.value(key);
        if (tile)
            tile->setDevice(device, deviceAccent(device), deviceStatus(device));
        else
            tile = static_cast<DeviceTile*>(deviceRow(device));
        order.append(tile);
    }
    // Tiles of devices no longer listed go, except one whose menu is open: it stays, last,
    // until the menu closes.
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        DeviceTile* tile = it.value();
        if (tile && listed.contains(it.key())) {
            ++it;
            continue;
        }
        if (tile && tile->isMenuOpen()) {
            order.append(tile);
            ++it;
            continue;
        }
        if (tile) {
            tile->hide();
            tile->deleteLater();
        }
        it = tiles_.erase(it);
    }
    auto* grid = static_cast<TileGridLayout*>(deviceGrid_->layout());
    // Hidden tiles are not counted. When B has just been dropped from A, B, C, both lists read A,
    // C and nothing is placed again; B's item leaves the layout when B is deleted. A new tile or
    // another order makes the lists differ.
    QList<QWidget*> placed;
    for (int i = 0; i < grid->count(); ++i)
        if (QWidget* w = grid->itemAt(i)->widget(); w && !w->isHidden())
            placed.append(w);
    if (placed == order)
        return;
    // Frees the items only; the tiles stay alive and are added again in the new order.
    while (QLayoutItem* item = grid->takeAt(0))
        delete item;
    for (QWidget* tile : std::as_const(order)) {
        grid->addWidget(tile);
        tile->show();
    }
}

QWidget* RemoteDeviceView::listHeader() {
    auto* card = new ui::SoftTile(12);
    card->setObjectName(QStringLiteral("listHeader"));
    card->setSharedPictures(cardPictures_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    card->setLayout(row);
    row->addWidget(new ui::hw::IconBadge(QStringLiteral("person.crop.circle.fill"), 36, -1, 20,
                                         Tint::of(tones::blue()), 0.18, &env_.theme, card),
                   0, Qt::AlignVCenter);
    // The two lines are worked out together from the name and the email, which is why a change of
    // either renews the whole header.
    const monitorscreen::HeaderLines lines =
        monitorscreen::headerLines(env_.remote.displayName(), env_.remote.email());
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* title = new TextLine(monitorscreen::oneLine(lines.title),
                               textstyle::make(textstyle::kSubheadline, QFont::DemiBold),
                               Tint::primary(), &env_.theme, card);
    title->setObjectName(QStringLiteral("headerTitle"));
    auto* subtitle =
        new TextLine(monitorscreen::oneLine(lines.subtitle), textstyle::make(textstyle::kCaption2),
                     Tint::secondary(), &env_.theme, card);
    subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    names->addWidget(title);
    names->addWidget(subtitle);
    row->addLayout(names, 1);
    return card;
}

// Builds the whole section with one tile for each device. It also sets `deviceCount_` and
// `deviceGrid_`, which `fillDevices` needs for its later updates in place.
QWidget* RemoteDeviceView::devicesSection() {
    auto* section = new ShadowRoomBox;
    section->setObjectName(QStringLiteral("devicesSection"));
    auto* column = new StackLayout(10, section);
    column->setContentsMargins(ui::SoftTile::shadowMargins());

    auto* titleRow = plain(section);
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(2, 0, 0, 0);
    titleLayout->setSpacing(8);
    auto* title = new TextLine(QStringLiteral("Your Devices"),
                               textstyle::make(textstyle::kHeadline, QFont::DemiBold),
                               Tint::primary(), &env_.theme, titleRow);
    title->setHugging(true);
    titleLayout->addWidget(title);
    QFont countFont = ui::tilefont::make(textstyle::kCaption, QFont::DemiBold, true);
    // The capsule is the primary colour at 8 %: the secondary colour is about half of it.
    auto* count = new ui::hw::CapsuleText(QString::number(env_.remote.remoteDevices().size()),
                                          countFont, Tint::secondary(), 0.16, QMargins(7, 2, 7, 2),
                                          &env_.theme, titleRow);
    count->setObjectName(QStringLiteral("deviceCount"));
    deviceCount_ = count;
    titleLayout->addWidget(count, 0, Qt::AlignVCenter);
    titleLayout->addStretch(1);
    column->addWidget(titleRow);

    auto* grid = new ShadowRoomBox(section);
    grid->setObjectName(QStringLiteral("deviceGrid"));
    deviceGrid_ = grid;
    auto* gridLayout = new TileGridLayout(grid);
    gridLayout->setContentsMargins(ui::SoftTile::shadowMargins());
    for (const RemoteDevice& device : env_.remote.remoteDevices())
        gridLayout->addWidget(deviceRow(device));
    column->addWidget(grid);
    return section;
}

ui::hw::Tint RemoteDeviceView::deviceAccent(const RemoteDevice& device) const {
    // Some symbols have a colour of their own, used for both halves of the pair. The others follow
    // the theme's accent.
    const std::optional<quint32> fixed = monitorscreen::fixedDeviceAccent(device.sfSymbol);
    return fixed ? Tint::of(theme::ColorPair(*fixed, *fixed))
                 : Tint::themed(QStringLiteral("accent"));
}

monitorscreen::DotLine RemoteDeviceView::deviceStatus(const RemoteDevice& device) const {
    const RemoteMonitorService::OnlineProofs& proofs = env_.remote.confirmedOnline();
    const auto proof = proofs.constFind(device.id);
    // The proof is a time on the monotonic clock, so its age does not jump when the wall clock is
    // set: a proof from 100 s read at 130 s is 30 s old. Without a proof the age is empty and not
    // 0, which would mean confirmed just now.
    const bool online = monitorscreen::onlineAt(
        device,
        proof == proofs.cend()
            ? std::nullopt
            : std::optional<std::chrono::nanoseconds>(env_.clock.monotonic() - *proof),
        env_.clock.now());
    return monitorscreen::tileStatus(online, device.lastSeen,
                                     [this](const QDateTime& d) { return relative(d); });
}

void RemoteDeviceView::scheduleRetime() {
    // Only the shown list has times to write; a hidden screen or another state waits for nothing.
    if (retime_ || state_ != ScreenState::deviceList || !isVisible())
        return;
    // Each timer fires once and starts the next. The handle is set to 0 first, because
    // `scheduleRetime` takes any other value for a timer still waiting.
    retime_ = env_.scheduler.after(monitorscreen::kRetimePeriod, this, [this] {
        retime_ = 0;
        retime();
        scheduleRetime();
    });
}

void RemoteDeviceView::cancelRetime() {
    if (!retime_)
        return;
    env_.scheduler.cancel(retime_);
    retime_ = 0;
}

// Relative times age without a new record, so each tile's status is worked out again from the
// record it already has. Nothing is fetched and no widget is added or removed.
void RemoteDeviceView::retime() {
    if (state_ != ScreenState::deviceList)
        return;
    // A tile whose text stays the same is left alone.
    for (const QPointer<DeviceTile>& tile : std::as_const(tiles_)) {
        if (!tile)
            continue;
        const RemoteDevice& device = tile->device();
        tile->setDevice(device, deviceAccent(device), deviceStatus(device));
    }
    updateThisDeviceRow();
}

// Makes a tile and enters it in `tiles_` under its device key, where later fills find it. The
// caller places it in the grid.
QWidget* RemoteDeviceView::deviceRow(const RemoteDevice& device) {
    auto* tile = new DeviceTile(device, deviceAccent(device), deviceStatus(device), &env_.theme);
    tile->setSharedPictures(cardPictures_);
    tiles_.insert(deviceKey(device), tile);
    // The tile keeps the newest record of its device (setDevice), so these act on that one.
    connect(tile, &DeviceTile::activated, this, [this, tile] { openDevice(tile->device()); });
    connect(tile, &DeviceTile::removeRequested, this,
            [this, tile] { env_.remote.block(tile->device()); });
    // Catches up on a removal that `fillDevices` put off while the menu was open.
    connect(tile, &DeviceTile::menuClosed, this, [this] { scheduleRebuild(devicesPart); });
    return tile;
}

// The new selection comes back as `selectedDeviceChanged`, and the rebuild for it is queued. The
// tile that was clicked, and the record in it that `device` refers to, thus outlast this call and
// can still be read after `select`.
void RemoteDeviceView::openDevice(const RemoteDevice& device) {
    env_.remote.select(device);
    emit deviceOpened(device.id);
}

QWidget* RemoteDeviceView::emptyState() {
    auto* card = new ui::SoftTile(16);
    card->setObjectName(QStringLiteral("emptyState"));
    card->setSharedPictures(cardPictures_);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(24, 24, 24, 24);
    // No general spacing here; the gap of 22 between the message and the steps is added by hand
    // below.
    column->setSpacing(0);
    card->setLayout(column);

    auto* message = new QVBoxLayout;
    message->setSpacing(14);
    message->addWidget(new GradientSymbol(QStringLiteral("macbook.and.iphone"), 44, tones::blue(),
                                          tones::cyan(), card),
                       0, Qt::AlignHCenter);
    auto* title = new TextLine(QStringLiteral("No Other Devices Yet"),
                               textstyle::make(textstyle::kTitle3, QFont::DemiBold),
                               Tint::primary(), &env_.theme, card);
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    message->addWidget(title);
    message->addWidget(wrapping(QStringLiteral("Open Velnor on another computer signed in to the "
                                               "same sync folder — it'll appear here "
                                               "automatically."),
                                textstyle::make(textstyle::kSubheadline), Tint::secondary(),
                                &env_.theme, Qt::AlignHCenter | Qt::AlignTop, card));
    column->addLayout(message);
    column->addSpacing(22);
    QWidget* steps = howToAddSteps();
    steps->setParent(card);
    column->addWidget(steps);
    return card;
}

QWidget* RemoteDeviceView::howToAddSteps() {
    auto* box = new FilledBox(ui::primaryLabelColor(), 0.04, 10, false);
    box->setObjectName(QStringLiteral("howToAddSteps"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(new TextLine(QStringLiteral("HOW TO ADD A DEVICE"),
                                   textstyle::make(textstyle::kCaption2, QFont::DemiBold, 0.6),
                                   Tint::secondary(), &env_.theme, box));
    const QString steps[] = {
        QStringLiteral("Install and open Velnor on another device"),
        QStringLiteral("Sign in with the same sync folder"),
        QStringLiteral("Enable Remote Monitoring in Settings → Remote Monitor")};
    // The badges number the steps by their place in the array, so a step added or moved there is
    // renumbered by itself.
    int number = 1;
    for (const QString& step : steps) {
        QWidget* row = stepRow(number++, step);
        row->setParent(box);
        column->addWidget(row);
    }
    return box;
}

QWidget* RemoteDeviceView::stepRow(int number, const QString& text) {
    auto* row = plain();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new NumberBadge(number, 22, tones::blue(), row), 0, Qt::AlignVCenter);
    // The stretch gives the text all the width beside the badge, so it wraps only when the row is
    // too narrow.
    layout->addWidget(wrapping(text, textstyle::make(textstyle::kSubheadline), Tint::primary(),
                               &env_.theme, Qt::AlignLeft | Qt::AlignVCenter, row),
                      1);
    return row;
}

}  // namespace velnor::remote
