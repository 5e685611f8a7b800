#include "app/MenuBarExtra.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

#include "app/AppServices.h"
#include "features/tray/view/MenuBarPanel.h"
#include "features/tray/view/MenuBarView.h"
#include "kit/Environment.h"
#include "kit/VelnorLogo.h"
#include "platform/AppIdentity.h"
#include "platform/TrayHost.h"
#include "platform/gui/TrayIconPixmaps.h"

namespace velnor::ui {

MenuBarExtra::MenuBarExtra(AppServices& services, platform::TrayHostWatch& host, bool trayAllowed,
                           QObject* parent)
    : QObject(parent), services_(services), host_(host), trayAllowed_(trayAllowed) {
    connect(&host_, &platform::TrayHostWatch::hostPresenceChanged, this,
            &MenuBarExtra::hostChanged);
}

MenuBarExtra::~MenuBarExtra() {
    dropItem();
    panel_.reset();
}

QIcon MenuBarExtra::windowMarkIcon() {
    QIcon icon;
    for (int side : {16, 22, 32, 64}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        VelnorLogoView logo(side * 0.55);
        logo.resize(logo.sizeHint());
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QSize s = logo.size();
        logo.render(&p, QPoint((side - s.width()) / 2, (side - s.height()) / 2), QRegion(),
                    QWidget::DrawChildren);
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

bool MenuBarExtra::isHostLive() const {
    // Not QSystemTrayIcon::isSystemTrayAvailable(): its first answer stays for the whole run,
    // so asking before a late tray host came would keep the item off that host for good.
    return host_.isHostPresent();
}

platform::TrayIcon MenuBarExtra::notifierIcon() {
    // The mark's symbolic icon by name, for the host to draw in its panel's colours, where the
    // app's icons are installed (or beside the program in its build folder); and the mark at a
    // few pixel sizes, for the host to pick from by its panel's height, else the icon of the
    // tray's other kind.
    platform::TrayIcon icon;
    icon.themePath = platform::appIconThemeFolder(LiveMenuBarLogo::iconName(),
                                                  QCoreApplication::applicationDirPath());
    if (!icon.themePath.isEmpty())
        icon.name = LiveMenuBarLogo::iconName();
    QList<QImage> images;
    for (double scale : {1.0, 2.0, 3.0})
        images << LiveMenuBarLogo::render(scale);
    icon.pixmaps = platform::trayIconPixmaps(images);
    if (icon.pixmaps.isEmpty()) {
        const QSize side(qRound(LiveMenuBarLogo::kWidth * 2), qRound(LiveMenuBarLogo::kHeight * 2));
        icon.pixmaps =
            platform::trayIconPixmaps({logo_.renderedImage().pixmap(side, 1.0).toImage()});
    }
    return icon;
}

bool MenuBarExtra::hasItem() const {
    return item_ || notifierItem_;
}

void MenuBarExtra::createItem() {
    menu_ = std::make_unique<QMenu>();
    menu_->addAction(QStringLiteral("Open Velnor"), this, &MenuBarExtra::openMainWindowRequested);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit Velnor"), this, &MenuBarExtra::quitRequested);

    if (host_.isNotifierHostPresent())
        notifierItem_ = host_.makeNotifierItem();
    if (notifierItem_) {
        notifierItem_->setIcon(notifierIcon());
        notifierItem_->setToolTip(QStringLiteral("Velnor"));
        // The same entries as the menu below, for hosts that show the item's menu themselves.
        QStringList labels;
        for (const QAction* action : menu_->actions())
            labels << (action->isSeparator() ? QString() : action->text());
        notifierItem_->setMenu(labels);
        connect(notifierItem_.get(), &platform::StatusNotifierItem::menuEntryChosen, this,
                [this](int index) {
                    const QList<QAction*> actions = menu_ ? menu_->actions() : QList<QAction*>();
                    if (index >= 0 && index < actions.size())
                        actions.at(index)->trigger();
                });
        connect(notifierItem_.get(), &platform::StatusNotifierItem::activated, this,
                &MenuBarExtra::togglePanelAt);
        connect(notifierItem_.get(), &platform::StatusNotifierItem::contextMenuRequested, this,
                [this](QPoint point) {
                    if (menu_)
                        menu_->popup(point);
                });
        return;
    }
    if (!trayAllowed_) {
        menu_.reset();
        return;
    }
    item_ = new QSystemTrayIcon(logo_.renderedImage(), this);
    item_->setToolTip(QStringLiteral("Velnor"));
    item_->setContextMenu(menu_.get());
    connect(item_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A double click's first press has already toggled the panel.
                if (reason == QSystemTrayIcon::Trigger)
                    togglePanel(item_ ? item_->geometry() : QRect());
            });
    item_->show();
}

void MenuBarExtra::dropItem() {
    delete item_;
    notifierItem_.reset();
    menu_.reset();
}

void MenuBarExtra::togglePanel(const QRect& iconGeometry) {
    if (!panel_) {
        AppServices& s = services_;
        panel_ = std::make_unique<MenuBarPanel>(MenuBarEnvironment{
            s.monitor,
            s.theme,
            s.intelligence,
            s.menuBarNav,
            s.defaults,
            s.clock,
            {},
            [this] { emit openMainWindowRequested(); },
            [this] { emit quitRequested(); },
        });
        setEnvironment(*panel_, s.environment);
    }
    panel_->toggle(iconGeometry);
}

void MenuBarExtra::togglePanelAt(QPoint point) {
    // A point on no screen (a host that knows no coordinates): the panel opens by the pointer.
    const bool onScreen = QGuiApplication::screenAt(point) != nullptr;
    togglePanel(onScreen ? QRect(point, QSize(1, 1)) : QRect());
}

void MenuBarExtra::setInserted(bool inserted) {
    inserted_ = inserted;
    const bool wanted = inserted_ && isHostLive();
    if (wanted && !hasItem())
        createItem();
    else if (!wanted && hasItem())
        dropItem();
    if (!inserted_ && panel_)
        panel_->hide();
    const bool shown = isShownInTray();
    if (shown != wasShown_) {
        wasShown_ = shown;
        emit shownInTrayChanged();
    }
}

void MenuBarExtra::hostChanged() {
    // A new host knows nothing of an icon registered with the one before: register again.
    dropItem();
    if (!isHostLive() && panel_)
        panel_->hide();
    setInserted(inserted_);
}

}  // namespace velnor::ui
