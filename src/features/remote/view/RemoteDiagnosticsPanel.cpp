// The device list's last rows: this device's publishing status and the diagnostics panel.

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "features/remote/view/RemoteDeviceView.h"
#include "features/remote/view/RemoteDeviceViewHelpers.h"
#include "features/remote/view/RemoteScreenWidgets.h"
#include "features/remote/view/StackLayouts.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/SettingsKit.h"
#include "kit/SoftTile.h"
#include "kit/TileBuildingBlocks.h"
#include "remote/RemoteMonitorService.h"

namespace velnor::remote {

using monitorscreen::Tone;
using settings::KitButton;
using ui::hw::TextLine;
using ui::hw::Tint;
using namespace deviceview;

// --- This device and diagnostics -----------------------------------------------------------------

QWidget* RemoteDeviceView::thisDeviceRow() {
    // Built without a parent, so whoever takes the row must own it. Text and tone come from the
    // same thisDeviceStatus() call that updateThisDeviceRow() makes, with the last publishing
    // time, relative() as the formatter and the folder's answer. The two calls must stay alike, or
    // the first refresh would change a row whose facts have not changed.
    const monitorscreen::DotLine line = monitorscreen::thisDeviceStatus(
        env_.remote.cloud().lastPublishedAt(), [this](const QDateTime& d) { return relative(d); },
        env_.remote.cloud().folderAnswers());
    auto* row = plain();
    row->setObjectName(QStringLiteral("thisDeviceRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(8);
    // Green is the one tone passed through. Every other tone the status may carry gives an orange
    // dot, here and in updateThisDeviceRow().
    auto* dot =
        new ui::ColorDot(8, line.tone == Tone::green ? tones::green() : tones::orange(), row);
    layout->addWidget(dot, 0, Qt::AlignVCenter);
    auto* text = new TextLine(line.text, textstyle::make(textstyle::kCaption2), Tint::secondary(),
                              &env_.theme, row);
    text->setObjectName(QStringLiteral("thisDeviceText"));
    layout->addWidget(text, 1);
    // Kept so that a refresh can write to the two widgets. They are guarded pointers and turn null
    // when the row is deleted.
    thisDeviceDot_ = dot;
    thisDeviceText_ = text;
    return row;
}

bool RemoteDeviceView::updateThisDeviceRow() {
    // With the row or either piece gone there is nothing to write to, and false asks for
    // thisDeviceRow() to run again.
    if (!thisDevice_ || !thisDeviceDot_ || !thisDeviceText_)
        return false;
    const monitorscreen::DotLine line = monitorscreen::thisDeviceStatus(
        env_.remote.cloud().lastPublishedAt(), [this](const QDateTime& d) { return relative(d); },
        env_.remote.cloud().folderAnswers());
    thisDeviceDot_->setColor(line.tone == Tone::green ? tones::green() : tones::orange());
    thisDeviceText_->setText(line.text);
    return true;
}

bool RemoteDeviceView::updateDiagnosticsPanel() {
    // An open and a closed panel hold different widgets, so a refresh in place works only while
    // the panel was built in the state now wanted. After a toggle the two flags differ and this
    // gives false.
    if (!panel_ || panelShownOpen_ != showDiagnostics_)
        return false;
    // A closed panel shows a header and no values. It counts as up to date, and the diagnostics
    // facts are not gathered for it.
    if (!showDiagnostics_)
        return true;
    const QList<monitorscreen::DiagnosticsRow> rows =
        monitorscreen::diagnosticsRows(monitorscreen::diagnosticsFacts(env_.remote.cloud()),
                                       [this](const QDateTime& d) { return relative(d); });
    QStringList labels;
    for (const monitorscreen::DiagnosticsRow& r : rows)
        labels << r.label;
    // Labels are compared in order, so a row added, dropped, renamed or moved means a new panel.
    // The size check makes index i valid in both lists below.
    if (labels != panelLabels_ || panelValues_.size() != rows.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Null when the label has been deleted or was not found while building. Rows before it may
        // already carry new values when false is returned.
        TextLine* value = panelValues_[i];
        if (!value)
            return false;
        value->setText(monitorscreen::oneLine(rows[i].value));
        value->setTint(toneTint(rows[i].tone));
    }
    return true;
}

QWidget* RemoteDeviceView::diagnosticsPanel() {
    auto* panel = new FilledBox(ui::controlBackgroundColor(), 1, 10, true);
    panel->setObjectName(QStringLiteral("diagnosticsPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    auto* header = new DisclosureHeader(QStringLiteral("wrench.adjustable"),
                                        QStringLiteral("Diagnostics"), showDiagnostics_, panel);
    header->setObjectName(QStringLiteral("diagnosticsToggle"));
    // The header got its open state in its constructor, before this connection, so building the
    // panel does not call setShowDiagnostics().
    connect(header, &QAbstractButton::toggled, this,
            [this](bool open) { setShowDiagnostics(open); });
    column->addWidget(header, 0, Qt::AlignLeft);
    // Recorded before the early return below, so that updateDiagnosticsPanel() also recognises a
    // closed panel. Clearing both lists drops what an earlier open panel left in them.
    panelShownOpen_ = showDiagnostics_;
    panelLabels_.clear();
    panelValues_.clear();
    if (!showDiagnostics_)
        return panel;

    auto* content = plain(panel);
    content->setObjectName(QStringLiteral("diagnosticsContent"));
    auto* items = new QVBoxLayout(content);
    items->setContentsMargins(0, 8, 0, 0);
    items->setSpacing(10);
    const QList<monitorscreen::DiagnosticsRow> rows =
        monitorscreen::diagnosticsRows(monitorscreen::diagnosticsFacts(env_.remote.cloud()),
                                       [this](const QDateTime& d) { return relative(d); });
    for (const monitorscreen::DiagnosticsRow& r : rows) {
        QWidget* row = diagnosticsRow(r);
        row->setParent(content);
        items->addWidget(row);
        panelLabels_ << r.label;
        // Label and value are both TextLine, so the object name picks the right one. It must match
        // the name diagnosticsRow() sets. One entry is added to each list per row, which keeps
        // them parallel.
        panelValues_ << row->findChild<TextLine*>(QStringLiteral("diagnosticsValue"));
    }
    auto* refresh =
        new KitButton(monitorscreen::kRefreshDevicesNow, KitButton::Style::bordered,
                      KitButton::Size::small, QStringLiteral("arrow.clockwise"), content);
    refresh->setObjectName(QStringLiteral("refreshDevicesNow"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { env_.remote.refreshDevicesTask(); });
    auto* refreshRow = plain(content);
    auto* refreshLayout = new QHBoxLayout(refreshRow);
    refreshLayout->setContentsMargins(0, 4, 0, 0);
    refreshLayout->addWidget(refresh);
    refreshLayout->addStretch(1);
    items->addWidget(refreshRow);
    auto* hint = wrapping(monitorscreen::kDiagnosticsHint, textstyle::make(textstyle::kCaption2),
                          Tint::tertiary(), &env_.theme, Qt::AlignLeft | Qt::AlignTop, content);
    hint->setObjectName(QStringLiteral("diagnosticsHint"));
    items->addWidget(hint);
    column->addWidget(content);
    return panel;
}

QWidget* RemoteDeviceView::diagnosticsRow(const monitorscreen::DiagnosticsRow& r) {
    auto* row = plain();
    row->setObjectName(QStringLiteral("diagnosticsRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new TextLine(r.label, textstyle::make(textstyle::kCaption2, QFont::DemiBold),
                               Tint::secondary(), &env_.theme, row);
    label->setObjectName(QStringLiteral("diagnosticsLabel"));
    // The same width in each row lines the values up in a column.
    label->setFixedWidth(110);
    // Aligned to the top, the label stays beside the first line of a value that wraps.
    layout->addWidget(label, 0, Qt::AlignTop);
    auto* value = wrapping(monitorscreen::oneLine(r.value), textstyle::mono(textstyle::kCaption2),
                           toneTint(r.tone), &env_.theme, Qt::AlignLeft | Qt::AlignTop, row);
    value->setObjectName(QStringLiteral("diagnosticsValue"));
    layout->addWidget(value, 1, Qt::AlignTop);
    return row;
}

}  // namespace velnor::remote
