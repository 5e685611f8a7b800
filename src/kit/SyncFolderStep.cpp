/*
 * Builds and runs the sheet that settles the shared folder before a sign-in. The folder on show is
 * the user's choice or, without one, the sync folder's current root. Each new choice updates the
 * path line and starts a lookup, whose answer arrives through a callback and fills the sharing
 * line. Nothing is written to the sync folder until the user signs in: then a chosen folder is
 * stored, the sheet closes and the sign-in task runs, in that order. Cancelling drops the choice
 * and the task.
 */
#include "kit/SyncFolderStep.h"

#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "kit/ControlAccent.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "kit/SettingsKit.h"
#include "kit/SymbolView.h"
#include "kit/TextColors.h"
#include "platform/FolderChooser.h"
#include "platform/HomeFolder.h"
#include "platform/SyncFolder.h"
#include "remote/FolderStepRules.h"

namespace velnor::remote {

using settings::KitButton;
using ui::hw::TextLine;
using ui::hw::Tint;

namespace {

// The colours the sharing line's tones name.
Tint toneTint(monitorscreen::Tone tone) {
    // Tones other than green and orange come out in the secondary label colour.
    switch (tone) {
        case monitorscreen::Tone::green:
            return Tint::of(settings::colors::green());
        case monitorscreen::Tone::orange:
            return Tint::of(settings::colors::orange());
        default:
            return Tint::secondary();
    }
}

}  // namespace

QString syncFolderPromptTitle() {
    return folderstep::title();
}

// The services are copied, but the copy holds references and a plain theme pointer, so the objects
// behind them have to outlive the step.
SyncFolderStep::SyncFolderStep(const SyncFolderStepServices& services, std::function<void()> signIn,
                               QWidget* parent)
    : QDialog(parent), services_(services), signInTask_(std::move(signIn)) {
    setWindowTitle(folderstep::title());
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("syncFolderStep"));
    // Qt no longer clears the background before a paint, so paintEvent() has to cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const theme::ThemeService* theme = services_.theme;
    // A window of its own: its buttons and focus rings take the active palette's accent.
    ui::followThemeAccent(*this, theme);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(0);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(10);
    heading->addWidget(ui::hw::symbolView(QStringLiteral("folder.fill"), 22,
                                          Tint::of(settings::colors::blue()), theme, QSize(26, 26),
                                          this));
    auto* title = new TextLine(folderstep::title(),
                               ui::hw::font::make(ui::hw::font::kTitle3, QFont::DemiBold),
                               Tint::primary(), theme, this);
    heading->addWidget(title, 1);
    column->addLayout(heading);
    column->addSpacing(12);

    auto* intro = new TextLine(folderstep::intro(), ui::hw::font::make(ui::hw::font::kCallout),
                               Tint::secondary(), theme, this);
    intro->setWrap(true);
    intro->setObjectName(QStringLiteral("intro"));
    column->addWidget(intro);
    column->addSpacing(16);

    // The folder on a box of its own, the button that changes it at its end.
    auto* box = new QWidget(this);
    folderBox_ = box;
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(12, 8, 8, 8);
    boxRow->setSpacing(8);
    boxRow->addWidget(ui::hw::symbolView(QStringLiteral("folder"), 15, Tint::secondary(), theme,
                                         QSize(18, 18), box));
    folderLine_ =
        new TextLine({}, ui::hw::font::make(ui::hw::font::kCallout), Tint::primary(), theme, box);
    // A long path loses its middle, so its start and the folder's own name stay readable.
    folderLine_->setElideMode(Qt::ElideMiddle);
    folderLine_->setObjectName(QStringLiteral("folder"));
    boxRow->addWidget(folderLine_, 1);
    auto* choose = new KitButton(QStringLiteral("Choose Folder…"), KitButton::Style::bordered,
                                 KitButton::Size::small, {}, box);
    choose->setObjectName(QStringLiteral("chooseFolder"));
    choose_ = choose;
    boxRow->addWidget(choose);
    column->addWidget(box);
    column->addSpacing(10);

    auto* sharingRow = new QHBoxLayout;
    sharingRow->setSpacing(8);
    // The empty colour is a placeholder: lookUp(), called at the end of this constructor, reaches
    // showSharing(), which sets the symbol and a colour source.
    sharingSymbol_ = new ui::SymbolView(QStringLiteral("clock"), 13, {}, 1, this);
    // A fixed frame keeps the text beside it in place when one symbol gives way to another.
    sharingSymbol_->setFrame(QSize(16, 18));
    sharingRow->addWidget(sharingSymbol_, 0, Qt::AlignTop);
    sharingLine_ = new TextLine({}, ui::hw::font::make(ui::hw::font::kSubheadline),
                                Tint::secondary(), theme, this);
    sharingLine_->setWrap(true, 0, 2);
    sharingLine_->setObjectName(QStringLiteral("sharing"));
    sharingRow->addWidget(sharingLine_, 1);
    column->addLayout(sharingRow);
    column->addSpacing(22);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* cancel = new KitButton(QStringLiteral("Cancel"), KitButton::Style::bordered,
                                 KitButton::Size::regular, {}, this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel_ = cancel;
    buttons->addWidget(cancel);
    auto* signInButton = new KitButton(QStringLiteral("Sign In"), KitButton::Style::prominent,
                                       KitButton::Size::regular, {}, this);
    signInButton->setObjectName(QStringLiteral("signIn"));
    signIn_ = signInButton;
    buttons->addWidget(signInButton);
    column->addLayout(buttons);

    connect(choose_, &QAbstractButton::clicked, this, &SyncFolderStep::chooseFolder);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(signIn_, &QAbstractButton::clicked, this, &SyncFolderStep::signInNow);

    // The path and the first sharing line go in before the height is worked out below, so it is
    // measured with texts in place.
    folderLine_->setText(platform::tildePath(folder()));
    lookUp();
    // The sharing line keeps room for two lines, so the sheet's height stays as the answers come.
    setFixedSize(kWidth, column->totalHeightForWidth(kWidth));
}

// The root is read from the service at each call, so until the user chooses, this follows the sync
// folder and keeps no copy.
QString SyncFolderStep::folder() const {
    return chosen_.value_or(services_.folder.root());
}

QString SyncFolderStep::folderText() const {
    return folderLine_->text();
}

QString SyncFolderStep::sharingText() const {
    return sharingLine_->text();
}

void SyncFolderStep::chooseFolder() {
    // The prompt may answer after the step is gone; the guarded pointer is null by then and the
    // answer is ignored.
    QPointer<SyncFolderStep> self(this);
    services_.chooser.chooseFolder(
        this, folderstep::title(), folder(), [self](std::optional<QString> chosen) {
            // No value means that no folder was chosen, and the folder and its sharing line stay
            // as they are.
            if (!self || !chosen)
                return;
            // Tidied as text, so "/data/team/../shared/" is kept as "/data/shared".
            self->chosen_ = QDir::cleanPath(*chosen);
            self->folderLine_->setText(platform::tildePath(*self->chosen_));
            // Has to follow the change of chosen_, because lookUp() asks folder() for the path.
            self->lookUp();
        });
}

void SyncFolderStep::lookUp() {
    // Counted up before the empty-path return, so even a lookup that asks nothing outdates the
    // answers still on their way.
    const quint64 lookup = ++lookups_;
    // The waiting state goes up first: the old answer must not stand beside the new path, and an
    // answer given at once must not be overwritten by it.
    showSharing(std::nullopt);
    const QString path = folder();
    if (path.isEmpty())
        return;
    QPointer<SyncFolderStep> self(this);
    services_.sharing.lookUp(path, this, [self, lookup](platform::FolderSharing sharing) {
        // If the first folder's lookup is number 1 and a new choice starts number 2, a late answer
        // to 1 finds lookups_ at 2 and is dropped. The null test comes first because lookups_ is
        // read through self.
        if (self && lookup == self->lookups_)
            self->showSharing(sharing);
    });
}

void SyncFolderStep::showSharing(const std::optional<platform::FolderSharing>& sharing) {
    const folderstep::SharingLine line = folderstep::sharingLine(sharing);
    sharingSymbol_->setSymbol(line.symbol);
    const Tint tint = toneTint(line.tone);
    const theme::ThemeService* theme = services_.theme;
    auto* symbol = sharingSymbol_;
    // The symbol holds this function itself, so the captured pointer to it stays valid as long as
    // the function does. The tint is captured by value and resolved at each paint, so the colour
    // can follow the theme.
    sharingSymbol_->setColorSource([symbol, tint, theme] { return tint.resolve(*symbol, theme); });
    sharingLine_->setText(line.text);
    // The text takes the tone's colour only when the line asks for it. A green line that does not
    // ask has a green symbol beside primary text, while a secondary tone keeps both secondary.
    sharingLine_->setTint(line.textInTone                               ? tint
                          : line.tone == monitorscreen::Tone::secondary ? Tint::secondary()
                                                                        : Tint::primary());
}

void SyncFolderStep::signInNow() {
    // The folder becomes the sync folder only when the user chose one: the default folder
    // stays the default.
    if (chosen_)
        services_.folder.setRoot(*chosen_);
    // Copied to a local because accept() closes the step, which may be set to delete itself on
    // closing; from there on no member is touched.
    const std::function<void()> signIn = signInTask_;
    // Closed before the task runs, so whatever the sign-in opens does not come up behind this
    // sheet.
    accept();
    // An empty function is allowed and skipped; calling one would throw.
    if (signIn)
        signIn();
}

void SyncFolderStep::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ui::resolveColor(*this, ui::pageColor()));
    // The folder's box: the control background, a hairline round it.
    p.setRenderHint(QPainter::Antialiasing);
    // The line is 1 px wide and centred on its path, so the half-pixel inset below puts it on
    // whole pixels inside the box.
    p.setPen(QPen(ui::resolveColor(*this, ui::primaryLabelColor(), 0.1), 1));
    p.setBrush(ui::resolveColor(*this, ui::controlBackgroundColor()));
    p.drawRoundedRect(QRectF(folderBox_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void SyncFolderStep::keyPressEvent(QKeyEvent* event) {
    // Return signs in, as a default button would; Escape cancels (the dialog's own).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Handled without passing the key on, so QDialog does not also click a default button for
        // it. Key_Enter is the one on the number pad.
        signInNow();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Returns at once while the sheet is still open. The step deletes itself after closing, so a
// caller that keeps the pointer should hold it in a QPointer.
SyncFolderStep* chooseSyncFolderThenSignIn(QWidget* view, const SyncFolderStepServices& services,
                                           std::function<void()> signIn) {
    auto* step = new SyncFolderStep(services, std::move(signIn), view);
    step->setAttribute(Qt::WA_DeleteOnClose);
    step->open();
    return step;
}

}  // namespace velnor::remote
