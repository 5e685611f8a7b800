#include "app/MenuBarExtra.h"

#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "theme/components/VelnorLogo.h"

namespace velnor::ui {

MenuBarExtra::MenuBarExtra(bool trayAllowed, QObject* parent)
    : QObject(parent), trayAllowed_(trayAllowed) {}

MenuBarExtra::~MenuBarExtra() {
    delete item_;
    delete menu_;
}

QIcon MenuBarExtra::trayIcon() {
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

void MenuBarExtra::createItem() {
    menu_ = new QMenu;
    menu_->addAction(QStringLiteral("Open Velnor"), this, &MenuBarExtra::openMainWindowRequested);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit Velnor"), this, &MenuBarExtra::quitRequested);

    item_ = new QSystemTrayIcon(trayIcon(), this);
    item_->setToolTip(QStringLiteral("Velnor"));
    item_->setContextMenu(menu_);
    connect(item_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    emit openMainWindowRequested();
            });
}

void MenuBarExtra::setInserted(bool inserted) {
    inserted_ = inserted;
    if (!trayAllowed_ || !QSystemTrayIcon::isSystemTrayAvailable()) {
        if (item_)
            item_->hide();
        return;
    }
    if (inserted && !item_)
        createItem();
    if (item_)
        item_->setVisible(inserted);
}

bool MenuBarExtra::isShownInTray() const {
    return item_ && item_->isVisible();
}

}  // namespace velnor::ui
