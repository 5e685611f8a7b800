// The device list's section of removed devices: each one with its unblock and delete buttons.

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/remote/view/RemoteDeviceView.h"
#include "features/remote/view/RemoteDeviceViewHelpers.h"
#include "features/remote/view/RemoteScreenWidgets.h"
#include "features/remote/view/StackLayouts.h"
#include "kit/HardwareWidgets.h"
#include "kit/SettingsKit.h"
#include "kit/SoftTile.h"
#include "kit/TileBuildingBlocks.h"
#include "remote/RemoteMonitorService.h"

namespace velnor::remote {

using settings::KitButton;
using ui::hw::TextLine;
using ui::hw::Tint;
using namespace deviceview;

// --- Removed devices -----------------------------------------------------------------------------

QWidget* RemoteDeviceView::removedDevicesSection(const QList<BlockedDevice>& blocked) {
    // The section is made without a parent and handed to the caller, which has to place it. All
    // that is built below hangs off it and is deleted with it.
    auto* section = new ShadowRoomBox;
    section->setObjectName(QStringLiteral("removedDevicesSection"));
    auto* column = new StackLayout(6, section);
    column->setContentsMargins(ui::SoftTile::shadowMargins());
    auto* heading = new TextLine(QStringLiteral("Removed Devices"),
                                 textstyle::make(textstyle::kSubheadline, QFont::DemiBold),
                                 Tint::secondary(), &env_.theme, section);
    heading->setContentsMargins(4, 0, 0, 0);
    auto* headingRow = plain(section);
    auto* headingLayout = new QHBoxLayout(headingRow);
    headingLayout->setContentsMargins(4, 0, 0, 0);
    headingLayout->addWidget(heading);
    column->addWidget(headingRow);

    auto* card = new ui::SoftTile(12, section);
    card->setObjectName(QStringLiteral("removedDevicesCard"));
    card->setSharedPictures(cardPictures_);
    auto* rows = new QVBoxLayout;
    // With no margins and no spacing the rows touch, so each row brings its own padding and a
    // divider lies directly between two rows.
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    card->setLayout(rows);
    for (const BlockedDevice& device : blocked) {
        // A row cannot tell where it stands in the list, so the whole list is asked whether a line
        // goes below this device.
        QWidget* row = removedDeviceRow(device, monitorscreen::hasDividerBelow(device, blocked));
        // The row comes back without a parent. From here on the card owns it and deletes it with
        // itself.
        row->setParent(card);
        rows->addWidget(row);
    }
    column->addWidget(card);
    return section;
}

// Builds one row as a column of up to two entries: the padded line of symbol, names and buttons,
// then the optional divider. The column itself has no margins, so the divider is free of the 14 px
// padding. The holder has no parent until the caller gives it one.
QWidget* RemoteDeviceView::removedDeviceRow(const BlockedDevice& device, bool divider) {
    auto* holder = plain();
    // Every row uses the same object names for its parts, so a search for one device's button has
    // to start from that device's row.
    holder->setObjectName(QStringLiteral("removedDeviceRow"));
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    auto* symbol = ui::hw::symbolView(device.sfSymbol, 20, Tint::secondary(), &env_.theme,
                                      QSize(32, 24), holder);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* name = new TextLine(monitorscreen::oneLine(device.name),
                              textstyle::make(textstyle::kBody, QFont::Medium), Tint::secondary(),
                              &env_.theme, holder);
    name->setObjectName(QStringLiteral("removedName"));
    names->addWidget(name);
    names->addWidget(new TextLine(monitorscreen::oneLine(device.modelName),
                                  textstyle::make(textstyle::kCaption), Tint::tertiary(),
                                  &env_.theme, holder));
    // The names are the one entry with a stretch, so they take the spare width and push the
    // buttons to the trailing edge.
    row->addLayout(names, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto* addBack = new CapsuleButton(QStringLiteral("Add Back"),
                                      Tint::themed(QStringLiteral("accent")), &env_.theme, holder);
    addBack->setObjectName(QStringLiteral("addBack"));
    auto* remove =
        new CapsuleButton(QStringLiteral("Delete"), Tint::of(tones::red()), &env_.theme, holder);
    remove->setObjectName(QStringLiteral("delete"));
    buttons->addWidget(addBack);
    buttons->addWidget(remove);
    row->addLayout(buttons);
    outer->addLayout(row);
    // The handlers run long after the loop over the devices has ended, so they hold their own copy
    // of the id and no reference to the device. The service is read from env_ at the click.
    const QString id = device.id;
    connect(addBack, &QAbstractButton::clicked, this, [this, id] {
        RemoteMonitorService::callRemoteMonitorAction(env_.remote, id,
                                                      RemoteMonitorService::DeviceAction::unblock);
    });
    // Both act at once, without a confirmation.
    connect(remove, &QAbstractButton::clicked, this, [this, id] {
        RemoteMonitorService::callRemoteMonitorAction(
            env_.remote, id, RemoteMonitorService::DeviceAction::deletePermanently);
    });

    if (divider) {
        auto* line = new ui::TileDivider(Qt::Horizontal, 0, holder);
        line->setObjectName(QStringLiteral("removedDivider"));
        auto* lineRow = new QHBoxLayout;
        // 60 is the row's left margin of 14, the symbol's 32 and the spacing of 14, so the line
        // starts where the names start. A change to one of these needs a change here.
        lineRow->setContentsMargins(60, 0, 0, 0);
        lineRow->addWidget(line);
        outer->addLayout(lineRow);
    }
    return holder;
}

}  // namespace velnor::remote
