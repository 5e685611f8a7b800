/*
 * Builds the sheet that turns remote monitoring on or off and lists the connected, removed and
 * permanently removed devices. State lives in the remote service: its change signals, the sheet
 * being shown and a click on the switch all lead to redraw(), which reads the service again, sets
 * which sections show, matches the rows to the lists and then sets the sheet's height. A button in
 * a removed row sends its device id and action up to the sheet, which passes them to the service;
 * the changed lists come back through the signals. Rows are reused by position, so a row is not
 * tied to one device.
 */
#include "features/settings/view/RemoteMonitorSheet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/SettingsKit.h"
#include "kit/TextColors.h"
#include "kit/ToggleSwitch.h"
#include "platform/gui/Symbols.h"
#include "remote/RemoteScreenRules.h"

namespace velnor::settings {

using ui::resolveColor;
using ui::hw::TextLine;
using ui::hw::Tint;

namespace {

// The form: sections padded 20 from the sheet's sides, 18 apart.
constexpr int kFormPadH = 20;
constexpr int kFormPadV = 18;
constexpr int kSectionSpacing = 18;
// Rows inside a section's box.
constexpr int kRowPadH = 12;
// Each row adds this above and below its own content, since the section's box has no vertical
// margins. The hairlines then fall exactly on the border between two rows.
constexpr int kRowPadV = 8;
constexpr double kBoxRadius = 10;
constexpr double kSymbolPixels = 17;
constexpr int kTextSpacing = 2;
// Diameter of the online dot. With kDotSpacing it puts 7 + 4 = 11 pixels before the word "Online";
// stateWidth(), stateTextRect() and paintEvent() must all count the same 11.
constexpr int kDot = 7;
constexpr int kDotSpacing = 4;

const QString kFooterMonitoring =
    QStringLiteral("Publish stats and discover devices that use this sync folder.");
const QString kNoDevices = QStringLiteral("No other devices found");
const QString kNoDevicesHint =
    QStringLiteral("Open Velnor on another device that uses the same sync folder.");
const QString kRemovedFooter = QStringLiteral(
    "\"Add Back\" restores the device. \"Delete\" permanently hides it even if it re-registers.");
const QString kPermanentFooter = QStringLiteral(
    "These devices are permanently hidden. Click \"Restore\" to allow them to appear again.");

QFont nameFont() {
    return fonts::body(QFont::Medium);
}
QFont modelFont() {
    return fonts::caption();
}
// The weight depends on the state, so the word has to be measured and painted with the same
// `online` value, or the space reserved for it would not fit.
QFont stateFont(bool online) {
    return fonts::caption2(online ? QFont::Medium : QFont::Normal);
}

// The rounded box behind a section's rows: the secondary colour at 0.05 on the sheet's page.
constexpr double kBoxTint = 0.05;

// Text in `color` as it reads on a section's box.
QColor onBox(const QWidget& widget, const theme::ColorPair& color, const QFont& font) {
    // The background described here, the secondary label colour at kBoxTint over the page colour,
    // is the mix FormBox fills its box with. If one changes, the other must follow, or the text
    // colour is worked out against the wrong background.
    return ui::textColorOnTint(widget, color, ui::secondaryLabelColor(), kBoxTint, font,
                               ui::pageColor());
}

// The rounded box behind a section's rows, with a hairline between two rows.
class FormBox : public QWidget {
public:
    explicit FormBox(QWidget* parent) : QWidget(parent) {}

protected:
    // Paints the box first and then the hairlines, taking their positions from the row widgets in
    // the layout. The box keeps no list of rows of its own, so adding, removing or hiding a row is
    // enough to change the lines.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the one-pixel outline, which is centred on the path, inside
        // the widget instead of being cut off at its edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius, kBoxRadius);
        p.fillPath(path, resolveColor(*this, ui::secondaryLabelColor(), kBoxTint));
        p.strokePath(path, QPen(resolveColor(*this, ui::secondaryLabelColor(), 0.12), 1));
        if (!layout())
            return;
        // The lines are one device pixel wide (pen width 0) and horizontal; smoothing could only
        // blur them over two pixels.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(resolveColor(*this, ui::secondaryLabelColor(), 0.18), 0));
        bool first = true;
        for (int i = 0; i < layout()->count(); ++i) {
            // An item that holds a layout or a spacer gives a null widget and is skipped, as is a
            // hidden row.
            QWidget* row = layout()->itemAt(i)->widget();
            if (!row || row->isHidden())
                continue;
            // The line goes along the top of each shown row but the first. With three rows and the
            // middle one hidden, just one line is drawn, above the third. It starts level with the
            // row content and runs to the box's right edge.
            if (!first)
                p.drawLine(kRowPadH, row->y(), width() - 1, row->y());
            first = false;
        }
    }
};

TextLine* wrappingLine(const QString& text, const QFont& font, const Tint& tint,
                       const theme::ThemeService* theme, QWidget* parent) {
    auto* line = new TextLine(text, font, tint, theme, parent);
    line->setWrap(true);
    return line;
}

}  // namespace

// --- DeviceLine ----------------------------------------------------------------------------------

DeviceLine::DeviceLine(const theme::ColorPair& symbolColor, const theme::ThemeService* theme,
                       QWidget* parent)
    : QWidget(parent), symbolColor_(symbolColor), theme_(theme) {
    // The height is fixed to the one from sizeHint(), so spare room in the sheet never stretches a
    // device line.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Equal content returns early, so a redraw of the whole sheet costs nothing for unchanged rows. A
// repaint is enough after a change, because the height in sizeHint() does not depend on the
// content.
void DeviceLine::setContent(const Content& content) {
    if (content_ == content)
        return;
    content_ = content;
    QStringList spoken{shownName(), shownModel(), stateText()};
    // Empty parts are dropped before joining: a device named "Desk" with no model reads "Desk,
    // Online" and not "Desk, , Online".
    spoken.removeAll(QString());
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    update();
}

QString DeviceLine::shownName() const {
    return remote::monitorscreen::oneLine(content_.name);
}

QString DeviceLine::shownModel() const {
    return remote::monitorscreen::oneLine(content_.modelName);
}

QString DeviceLine::stateText() const {
    if (!content_.showsState)
        return {};
    return content_.isOnline ? QStringLiteral("Online") : QStringLiteral("Offline");
}

// Width taken at the right end for the state, 0 when none is shown; callers use that 0 as the test
// for "no state". For a word 32 pixels wide, online gives 7 + 4 + 32 = 43 and offline just 32.
int DeviceLine::stateWidth() const {
    if (!content_.showsState)
        return 0;
    const int text = QFontMetrics(stateFont(content_.isOnline)).horizontalAdvance(stateText());
    return content_.isOnline ? kDot + kDotSpacing + text : text;
}

QRect DeviceLine::stateTextRect() const {
    const int state = stateWidth();
    if (state == 0)
        return {};
    const int dot = content_.isOnline ? kDot + kDotSpacing : 0;
    // The area of the word without its dot. With a row 300 wide and an online state of 43, it
    // starts at 300 - 43 + 11 = 268 and is 32 wide, which is where paintEvent() puts the word.
    return QRect(width() - state + dot, 0, state - dot, height());
}

QSize DeviceLine::sizeHint() const {
    // Both text lines are counted even when the model is empty, so rows with and without a model
    // have the same height. The widths 120 and 60 are room for the texts and the state, not
    // measurements.
    const int texts =
        QFontMetrics(nameFont()).height() + kTextSpacing + QFontMetrics(modelFont()).height();
    return QSize(kSymbolFrame + kSpacing + 120 + (content_.showsState ? 60 : 0),
                 std::max(kSymbolFrame, texts) + 2 * kRowPadV);
}

QSize DeviceLine::minimumSizeHint() const {
    // Leaves just 40 pixels for the texts; paintEvent() shortens them with an ellipsis when they
    // do not fit.
    return QSize(kSymbolFrame + kSpacing + 40, sizeHint().height());
}

void DeviceLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double mid = height() / 2.0;
    const QRectF symbol(kSymbolFrame / 2.0 - kSymbolPixels / 2, mid - kSymbolPixels / 2,
                        kSymbolPixels, kSymbolPixels);
    platform::Symbols::paint(p, symbol, content_.symbol, resolveColor(*this, symbolColor_));

    const int state = stateWidth();
    const double left = kSymbolFrame + kSpacing;
    // The texts end one gap before the state, or at the row's right edge when there is none.
    const double right = width() - (state > 0 ? state + kSpacing : 0);
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics modelMetrics(modelFont());
    const QString model = shownModel();
    // Without a model the name is centred alone. With line heights of 16 and 13 the block is 16 +
    // 2 + 13 = 31; in a row 50 high it starts at 25 - 15.5 = 9.5 and the model line at 27.5.
    const int textHeight =
        nameMetrics.height() + (model.isEmpty() ? 0 : kTextSpacing + modelMetrics.height());
    double y = mid - textHeight / 2.0;
    // A row narrower than the symbol and state together would give a negative width, so it is held
    // at 0.
    const int textWidth = std::max(0, int(right - left));
    p.setFont(nameFont());
    p.setPen(resolveColor(*this, ui::primaryLabelColor()));
    p.drawText(QRectF(left, y, textWidth, nameMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               nameMetrics.elidedText(shownName(), Qt::ElideRight, textWidth));
    if (!model.isEmpty()) {
        y += nameMetrics.height() + kTextSpacing;
        p.setFont(modelFont());
        p.setPen(onBox(*this, ui::secondaryLabelColor(), modelFont()));
        p.drawText(QRectF(left, y, textWidth, modelMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   modelMetrics.elidedText(model, Qt::ElideRight, textWidth));
    }

    if (state == 0)
        return;
    const QFont font = stateFont(content_.isOnline);
    const QFontMetrics stateMetrics(font);
    // Starts from the same width that was kept free of text above; when online, the dot uses up
    // the first 11 pixels and the word follows.
    double x = width() - state;
    if (content_.isOnline) {
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, colors::green()));
        p.drawEllipse(QRectF(x, mid - kDot / 2.0, kDot, kDot));
        x += kDot + kDotSpacing;
    }
    // The state word in its colour's readable form on the box; the dot keeps the plain green.
    p.setFont(font);
    p.setPen(onBox(*this, content_.isOnline ? colors::green() : ui::secondaryLabelColor(), font));
    p.drawText(QRectF(x, mid - stateMetrics.height() / 2.0, width() - x, stateMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, stateText());
}

// --- RemovedDeviceRow ----------------------------------------------------------------------------

RemovedDeviceRow::RemovedDeviceRow(bool permanentlyRemoved, const theme::ThemeService* theme,
                                   QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(DeviceLine::kSpacing);
    line_ = new DeviceLine(ui::secondaryLabelColor(), theme, this);
    row->addWidget(line_, 1);
    // The row's entry at the moment of the click: the list may have moved on since it was built.
    const auto button = [this, row](const QString& text, KitButton::Style style, Action action) {
        auto* b = new KitButton(text, style, KitButton::Size::small, {}, this);
        // The id is read from device_ when the click comes, not captured here, because setDevice()
        // can give this row another device at any time.
        connect(b, &QAbstractButton::clicked, this,
                [this, action] { emit actionRequested(device_.id, action); });
        row->addWidget(b, 0, Qt::AlignVCenter);
        return b;
    };
    // The set of buttons is fixed for the row's lifetime. A row can therefore take over another
    // device of the same list, but never serve the other list.
    if (permanentlyRemoved) {
        restore_ = button(QStringLiteral("Restore"), KitButton::Style::bordered, Action::restore);
    } else {
        addBack_ = button(QStringLiteral("Add Back"), KitButton::Style::bordered, Action::unblock);
        delete_ = button(QStringLiteral("Delete"), KitButton::Style::borderedDestructive,
                         Action::deletePermanently);
    }
}

// The device is kept as well as shown, since the buttons take their id from it. The two false
// values turn the state off, so the line has neither dot nor word.
void RemovedDeviceRow::setDevice(const remote::BlockedDevice& device) {
    device_ = device;
    line_->setContent({device.name, device.modelName, device.sfSymbol, false, false});
}

// --- FormSection ---------------------------------------------------------------------------------

FormSection::FormSection(const QString& header, const QString& footer,
                         const theme::ThemeService* theme, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // An empty header or footer creates no widget at all, so it takes up no spacing in the column
    // either; headerText() and footerText() then give an empty string.
    if (!header.isEmpty()) {
        header_ = wrappingLine(header, fonts::body(QFont::DemiBold), Tint::primary(), theme, this);
        header_->setContentsMargins(2, 0, 2, 0);
        column->addWidget(header_);
    }
    auto* box = new FormBox(this);
    // The layout belongs to the box, so a widget added through rows() becomes a child of the box,
    // and FormBox finds it there when it draws the hairlines.
    rows_ = new QVBoxLayout(box);
    rows_->setContentsMargins(kRowPadH, 0, kRowPadH, 0);
    rows_->setSpacing(0);
    column->addWidget(box);
    if (!footer.isEmpty()) {
        footer_ = wrappingLine(footer, fonts::caption(), Tint::secondary(), theme, this);
        footer_->setContentsMargins(2, 0, 2, 0);
        column->addWidget(footer_);
    }
}

QString FormSection::headerText() const {
    return header_ ? header_->text() : QString();
}

QString FormSection::footerText() const {
    return footer_ ? footer_->text() : QString();
}

// --- RemoteMonitorSheet --------------------------------------------------------------------------

int RemoteMonitorSheet::sheetHeight(bool hasBlocked, bool hasPermanentlyRemoved) {
    // The height depends on how many of the two removed sections are shown (none 360, one 480,
    // both 580), not on the number of entries in them. Longer lists scroll.
    if (hasBlocked && hasPermanentlyRemoved)
        return 580;
    if (hasBlocked || hasPermanentlyRemoved)
        return 480;
    return 360;
}

int RemoteMonitorSheet::sheetHeight() const {
    // Asks for the same two lists that redraw() hands to syncRemoved(), so the height agrees with
    // the sections that are visible.
    return sheetHeight(!remote_.shownBlockedDevices().isEmpty(),
                       !remote_.shownPermanentlyRemovedDevices().isEmpty());
}

// The base class is built before remote_ is set, so the size given to it comes from the static
// sheetHeight() with no removed sections. The redraw() at the end of the constructor sets the real
// height.
RemoteMonitorSheet::RemoteMonitorSheet(remote::RemoteMonitorService& remote,
                                       const theme::ThemeService* theme, QWidget* parent)
    : SheetFrame(QStringLiteral("Remote Monitor"), QSize(kWidth, sheetHeight(false, false)), theme,
                 ui::pageColor(), parent),
      remote_(remote),
      theme_(theme) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport. With the horizontal bar off, long notices wrap
    // and long device names are shortened instead of making the form wider.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(kFormPadH, kFormPadV, kFormPadH, kFormPadV);
    form->setSpacing(kSectionSpacing);

    // The switch.
    monitoringSection_ = new FormSection({}, kFooterMonitoring, theme, content);
    auto* switchRow = new QWidget;
    auto* switchLayout = new QHBoxLayout(switchRow);
    switchLayout->setContentsMargins(0, kRowPadV, 0, kRowPadV);
    switchLabel_ = new TextLine(QStringLiteral("Remote Monitoring"), fonts::body(), Tint::primary(),
                                theme, switchRow);
    switchLayout->addWidget(switchLabel_, 1, Qt::AlignVCenter);
    switch_ = new ui::ToggleSwitch(QStringLiteral("Remote Monitoring"), std::nullopt, switchRow);
    switchLayout->addWidget(switch_, 0, Qt::AlignVCenter);
    monitoringSection_->rows()->addWidget(switchRow);
    form->addWidget(monitoringSection_);
    // Only the user's change reaches the service: the stored flag moves the switch with
    // setChecked, which does not click.
    connect(switch_, &QAbstractButton::clicked, this, [this](bool on) {
        // The redraw afterwards reads the flag back from the service, so the switch and the device
        // section show what is stored and not just what was clicked.
        remote_.setRemoteMonitoringEnabled(on);
        redraw();
    });

    // The other devices.
    connectedSection_ = new FormSection(QStringLiteral("Connected Devices"), {}, theme, content);
    // The notice stays in the section's rows for good and is only hidden while there are devices.
    // It is the first item there, and FormBox skips hidden rows, so no line appears above the
    // first device.
    emptyNotice_ = new QWidget;
    auto* notice = new QHBoxLayout(emptyNotice_);
    notice->setContentsMargins(0, kRowPadV + 2, 0, kRowPadV + 2);
    notice->setSpacing(DeviceLine::kSpacing);
    auto* noticeSymbol =
        ui::hw::symbolView(QStringLiteral("network.slash"), kSymbolPixels, Tint::tertiary(), theme,
                           QSize(DeviceLine::kSymbolFrame, DeviceLine::kSymbolFrame), emptyNotice_);
    notice->addWidget(noticeSymbol, 0, Qt::AlignVCenter);
    auto* noticeTexts = new QVBoxLayout;
    noticeTexts->setSpacing(kTextSpacing);
    noticeTexts->addWidget(
        wrappingLine(kNoDevices, fonts::body(), Tint::primary(), theme, emptyNotice_));
    noticeTexts->addWidget(
        wrappingLine(kNoDevicesHint, fonts::caption(), Tint::secondary(), theme, emptyNotice_));
    notice->addLayout(noticeTexts, 1);
    connectedSection_->rows()->addWidget(emptyNotice_);
    form->addWidget(connectedSection_);

    // The removed devices.
    removedSection_ =
        new FormSection(QStringLiteral("Removed Devices"), kRemovedFooter, theme, content);
    form->addWidget(removedSection_);
    permanentSection_ =
        new FormSection(QStringLiteral("Permanently Removed"), kPermanentFooter, theme, content);
    form->addWidget(permanentSection_);
    // Takes up the spare height, so the sections stay together at the top when the form is shorter
    // than the sheet.
    form->addStretch(1);

    scroll_->setWidget(content);
    // The scroll area fills the widget it is given: the page colour must show through.
    content->setAutoFillBackground(false);
    body()->addWidget(scroll_, 1);

    // A sign-in stores the switch's flag after it announces itself: drawn again once it is done.
    connect(&remote_, &remote::RemoteMonitorService::isSignedInChanged, this, [this] {
        redraw();
        QMetaObject::invokeMethod(this, &RemoteMonitorSheet::redraw, Qt::QueuedConnection);
    });
    connect(&remote_, &remote::RemoteMonitorService::remoteDevicesChanged, this,
            &RemoteMonitorSheet::redraw);
    connect(&remote_, &remote::RemoteMonitorService::blockedDevicesChanged, this,
            &RemoteMonitorSheet::redraw);
    connect(&remote_, &remote::RemoteMonitorService::permanentlyRemovedDevicesChanged, this,
            &RemoteMonitorSheet::redraw);
    // Fills the rows and sets the height before the sheet is first shown; everything above only
    // builds empty sections.
    redraw();
}

QList<FormSection*> RemoteMonitorSheet::shownSections() const {
    // Goes by isHidden(), which tells whether a section itself was hidden. isVisible() would be
    // false for all of them until the sheet is on screen.
    QList<FormSection*> shown;
    for (FormSection* section :
         {monitoringSection_, connectedSection_, removedSection_, permanentSection_}) {
        if (!section->isHidden())
            shown << section;
    }
    return shown;
}

void RemoteMonitorSheet::showEvent(QShowEvent* event) {
    // The stored flag is not observed: read it again whenever the sheet comes up.
    redraw();
    SheetFrame::showEvent(event);
}

// The single place where the sheet takes over the service's state. It can run any number of times,
// and twice in a row is harmless, because it compares or overwrites and never adds to what is
// there.
void RemoteMonitorSheet::redraw() {
    const bool signedIn = remote_.isSignedIn();
    const bool enabled = remote_.isRemoteMonitoringEnabled();
    // Signed out, the switch cannot be used: monitoring needs an account.
    switch_->setEnabled(signedIn);
    switchLabel_->setTint(signedIn ? Tint::primary() : Tint::secondary());
    if (switch_->isChecked() != enabled)
        switch_->setChecked(enabled);

    // While the devices are not shown their rows are left as they were, hidden with the section,
    // and are brought up to date the next time both conditions hold.
    const bool showDevices = signedIn && enabled;
    if (showDevices)
        syncDevices();
    connectedSection_->setVisible(showDevices);
    // Entries naming this device (another computer removed it) are not shown here.
    syncRemoved(removedSection_, removedRows_, remote_.shownBlockedDevices(), false);
    syncRemoved(permanentSection_, permanentRows_, remote_.shownPermanentlyRemovedDevices(), true);
    // Comes last, once the sections have been shown or hidden for the same lists.
    setSheetHeight(sheetHeight());
}

// Brings the number of rows to the number of devices first and then fills them by position. Going
// from three devices to one removes the last two rows and writes the remaining device into the
// first, whichever device that row showed before.
void RemoteMonitorSheet::syncDevices() {
    const QList<remote::RemoteDevice>& devices = remote_.remoteDevices();
    emptyNotice_->setVisible(devices.isEmpty());
    QVBoxLayout* rows = connectedSection_->rows();
    while (deviceRows_.size() > devices.size()) {
        DeviceLine* gone = deviceRows_.takeLast();
        // deleteLater() leaves the widget alive until control returns to the event loop, so it is
        // taken out of the layout and hidden now; otherwise it would still take up room and get a
        // hairline.
        rows->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    while (deviceRows_.size() < devices.size()) {
        // Created without a parent; adding it to the rows layout makes it a child of the section's
        // box.
        auto* row = new DeviceLine(colors::cyan(), theme_);
        rows->addWidget(row);
        deviceRows_ << row;
    }
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const remote::RemoteDevice& d = devices[i];
        deviceRows_[i]->setContent({d.name, d.modelName, d.sfSymbol, true, d.isOnline});
    }
}

void RemoteMonitorSheet::syncRemoved(FormSection* section, QList<RemovedDeviceRow*>& rows,
                                     const QList<remote::BlockedDevice>& devices, bool permanent) {
    // Serves both removed lists. `section`, `rows` and `permanent` must belong together, because
    // `permanent` picks the buttons of new rows and existing rows keep theirs. An empty list hides
    // the whole section with its header and footer.
    section->setVisible(!devices.isEmpty());
    // A row whose button started this change is still running its click: it is hidden and
    // deleted later, never at once.
    while (rows.size() > devices.size()) {
        // The last row goes, not the one that was clicked. If "Add Back" on A leaves B and C of
        // the list A, B, C, the third row is removed and the first two are filled with B and C.
        RemovedDeviceRow* gone = rows.takeLast();
        section->rows()->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    while (rows.size() < devices.size()) {
        auto* row = new RemovedDeviceRow(permanent, theme_);
        connect(row, &RemovedDeviceRow::actionRequested, this, &RemoteMonitorSheet::act);
        section->rows()->addWidget(row);
        rows << row;
    }
    for (qsizetype i = 0; i < devices.size(); ++i)
        rows[i]->setDevice(devices[i]);
}

void RemoteMonitorSheet::act(const QString& id, RemovedDeviceRow::Action action) {
    // Every button acts at once, without a confirmation.
    remote::RemoteMonitorService::callRemoteMonitorAction(remote_, id, action);
}

RemoteMonitorSheet* openRemoteMonitorSheet(QWidget* parent, remote::RemoteMonitorService& remote,
                                           const theme::ThemeService* theme,
                                           std::function<void()> onClosed) {
    // The sheet keeps a reference to `remote` and uses it for as long as it exists, so the service
    // must outlive the sheet.
    auto* sheet = new RemoteMonitorSheet(remote, theme, parent);
    presentSheet(sheet, std::move(onClosed));
    return sheet;
}

}  // namespace velnor::settings
