/*
 * Presents an available update as a card and keeps it in step with the update service. The
 * constructor builds all the rows once; refresh() then fills, shows and hides them according to
 * the group the current phase falls in. Buttons only call the service, whose signals lead back to
 * refresh(), so the card holds no progress state of its own beyond what it displays. When the
 * phase group changes, glideFrom() animates the height from the old layout to the new one. The
 * release notes are laid out only when they are open, and again when their colours change.
 */
#include "features/settings/view/UpdateCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kit/Environment.h"
#include "kit/Fade.h"
#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/RollingFigure.h"
#include "kit/SettingsKit.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "platform/DesktopServices.h"
#include "platform/HomeFolder.h"
#include "platform/gui/Symbols.h"
#include "theme/ThemeService.h"
#include "update/UpdateService.h"

namespace velnor::settings {

using ui::hw::symbolView;
using ui::hw::TextLine;
using ui::hw::Tint;
using Kind = update::UpdatePhase::Kind;

namespace {

const QString kAccent = QStringLiteral("accent");

// The icon badge: a white disc with a soft shadow and the phase's symbol in the accent. A new
// symbol replaces the old one with the symbol's replace effect.
class UpdateBadge final : public QWidget {
public:
    UpdateBadge(const theme::ThemeService& theme, QWidget* parent)
        : QWidget(parent), symbol_(new ui::SymbolView({}, 20, {}, 1, this)) {
        setFixedSize(44, 46);
        // Puts a 20-point symbol in the middle of the disc: 12 + 10 = 22 and 11 + 10 = 21, the
        // centre of a 40-wide circle that starts at (2, 1).
        symbol_->move(12, 11);
        // The colour is asked for through a function rather than stored, so it follows the theme's
        // current accent. The theme is held by reference and has to outlive the badge.
        symbol_->setColorSource([this, &theme] { return ui::resolveColor(*this, theme.accent()); });
    }
    void setSymbol(const QString& symbol) { symbol_->setSymbol(symbol, true); }
    const QString& symbol() const { return symbol_->name(); }
    ui::SymbolView* symbolView() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(2, 1, 40, 40);
        p.setPen(Qt::NoPen);
        // Imitates a blurred shadow with three discs moved down by 1, each larger than the next by
        // a point all round. Each has alpha int(6.8) = 6, and they overlap, so the shadow is
        // darkest near the disc and fades outwards.
        for (int i = 3; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, int(255 * 0.08 / 3)));
            p.drawEllipse(disc.translated(0, 1).adjusted(-i, -i, i, i));
        }
        p.setBrush(QColor(255, 255, 255, int(255 * 0.85)));
        p.drawEllipse(disc);
    }

private:
    ui::SymbolView* symbol_;
};

// "What's New" with a chevron that turns when the notes are open.
class NotesToggle final : public QWidget {
public:
    NotesToggle(std::function<void()> toggled, QWidget* parent)
        : QWidget(parent), toggled_(std::move(toggled)) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("What's New"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The toggle doesn't flip itself on a click. It calls back to the card, whose setNotesOpen()
    // sets the state here, so the chevron and the notes can't disagree.
    void setOpen(bool open) {
        open_ = open;
        update();
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(fonts::caption(QFont::DemiBold));
        // 14 for the chevron and 4 for the gap make the 18 at which paintEvent starts the text;
        // change them together.
        return QSize(14 + 4 + fm.horizontalAdvance(QStringLiteral("What's New")) + 2,
                     fm.height() + 4);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A release outside the widget does nothing, so a press can be abandoned by dragging away.
        if (rect().contains(event->position().toPoint()) && toggled_)
            toggled_();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = ui::resolveColor(*this, ui::primaryLabelColor());
        p.save();
        // The origin moves to the chevron's centre before the rotation, so it turns in place. The
        // restore below keeps the text from being turned with it.
        p.translate(7, height() / 2.0);
        p.rotate(open_ ? 90 : 0);
        platform::Symbols::paint(p, QRectF(-6, -6, 12, 12), QStringLiteral("chevron.right"),
                                 ui::resolveColor(*this, ui::secondaryLabelColor()));
        p.restore();
        p.setFont(fonts::caption(QFont::DemiBold));
        p.setPen(color);
        p.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("What's New"));
    }

private:
    std::function<void()> toggled_;
    bool open_ = false;
};

// Makes a row widget without margins and hands its layout back through the pointer, which must not
// be null. Having a widget per row lets refresh() hide a whole row with one call.
QWidget* hbox(QWidget* parent, int spacing, QHBoxLayout** layout) {
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return w;
}

}  // namespace

// --- UpdateProgressBar ---------------------------------------------------------------------------

UpdateProgressBar::UpdateProgressBar(QWidget* parent)
    : QWidget(parent),
      spring_(new ui::SpringAnimation(
          {0.3, 1.0},
          [this](double v) {
              shown_ = v;
              update();
          },
          this)) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UpdateProgressBar::setFraction(double fraction, bool animate) {
    // A fraction that is not a number or infinite counts as 0, since clamp alone would let a NaN
    // through to the width.
    const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // Progress may report the same value repeatedly. While the spring is on its way to that value,
    // or already shows it, a repeat is ignored so that the movement isn't started anew.
    if (f == target_ && (spring_->isMoving() || shown_ == f))
        return;
    target_ = f;
    // An invisible bar goes straight to the value, as does one where reduced motion is asked for.
    if (animate && !ui::reduceMotion(*this) && isVisible())
        spring_->animateTo(f);
    else
        spring_->jumpTo(f);
}

double UpdateProgressBar::fillWidth() const {
    return barFillWidth(width(), shown_);
}

void UpdateProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    p.setBrush(QColor(255, 255, 255, int(255 * 0.25)));
    p.drawRoundedRect(QRectF(rect()), r, r);
    p.setBrush(Qt::white);
    // The fill is capped at the track's width, whatever fillWidth() gives. With the height at 6,
    // the radius of 3 makes both ends fully round.
    p.drawRoundedRect(QRectF(0, 0, std::min<double>(fillWidth(), width()), height()), r, r);
}

// --- UpdateCard ----------------------------------------------------------------------------------

UpdateCard::UpdateCard(update::UpdateService& updates, theme::ThemeService& theme,
                       platform::UrlOpener* opener, platform::FileRevealer* revealer,
                       QWidget* parent)
    : QWidget(parent), updates_(updates), theme_(theme), opener_(opener), revealer_(revealer) {
    setAccessibleName(QStringLiteral("Update"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    // The headline.
    QHBoxLayout* head = nullptr;
    QWidget* headline = hbox(this, 12, &head);
    badge_ = new UpdateBadge(theme_, headline);
    head->addWidget(badge_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = new TextLine({}, ui::hw::font::make(ui::hw::font::kTitle3 + 2, QFont::Bold),
                          Tint::primary(), &theme_, headline);
    title_->setWrap(true, 2);
    // Created once and reused: refresh() starts it just before a different title is set.
    titleFade_ = new ui::CrossFade(title_);
    texts->addWidget(title_);
    details_ = new TextLine({}, fonts::caption(), Tint::secondary(), &theme_, headline);
    details_->setWrap(true, 2);
    texts->addWidget(details_);
    rollback_ =
        new TextLine(kRollbackNote, fonts::caption(), Tint::of(colors::amber()), &theme_, headline);
    rollback_->setWrap(true);
    texts->addWidget(rollback_);
    head->addLayout(texts, 1);
    stack->addWidget(headline);

    // The release notes.
    auto* notesBox = new QWidget(this);
    auto* notesLayout = new QVBoxLayout(notesBox);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->setSpacing(0);
    notesToggle_ = new NotesToggle([this] { setNotesOpen(!notesOpen_); }, notesBox);
    notesLayout->addWidget(notesToggle_);
    notes_ = new QLabel(notesBox);
    notes_->setWordWrap(true);
    notes_->setTextFormat(Qt::RichText);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                    Qt::LinksAccessibleByKeyboard);
    // The label opens nothing itself. Activated links arrive at openLink(), which decides whether
    // they go any further.
    notes_->setOpenExternalLinks(false);
    notes_->setContentsMargins(0, 6, 0, 0);
    notes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Starts hidden with no text; the notes are built the first time they are opened.
    notes_->hide();
    connect(notes_, &QLabel::linkActivated, this, &UpdateCard::openLink);
    notesLayout->addWidget(notes_);
    stack->addWidget(notesBox);

    // Working: status, amount and bar.
    working_ = new QWidget(this);
    auto* workingLayout = new QVBoxLayout(working_);
    workingLayout->setContentsMargins(0, 2, 0, 0);
    workingLayout->setSpacing(7);
    QHBoxLayout* statusRow = nullptr;
    QWidget* statusBox = hbox(working_, 8, &statusRow);
    // The download's percentage rolls to each new value, in figures.
    const QFont statusFont = ui::figureFont(fonts::caption(QFont::DemiBold));
    status_ = new ui::RollingFigure(statusFont, ui::primaryLabelColor(), statusBox);
    // Reserves room for a long sample text, so the status doesn't push the rest of the row about
    // as its words and digits change.
    status_->setMinimumWidth(int(std::ceil(ui::figureTextWidth(
        QStringLiteral("Restarting Velnor… 100%"), status_->rolling().font()))));
    statusRow->addWidget(status_);
    statusRow->addStretch(1);
    const QFont amountFont = ui::figureFont(fonts::caption2());
    amount_ = new TextLine({}, amountFont, Tint::secondary(), &theme_, statusBox);
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for a large pair of amounts, for the same reason: the text is right-aligned, and its
    // box should keep its width while the numbers grow.
    amount_->setMinimumWidth(
        int(std::ceil(ui::figureTextWidth(QStringLiteral("999.9 MB of 999.9 MB"), amountFont))));
    amount_->setStableFrame(true);
    statusRow->addWidget(amount_);
    workingLayout->addWidget(statusBox);
    bar_ = new UpdateProgressBar(working_);
    workingLayout->addWidget(bar_);
    stack->addWidget(working_);
    // The working row fades in and out as a download, check or install starts and ends.
    working_->hide();
    workingFade_ = new ui::FadeTransition(working_);

    // Failure: the message with "Try Again".
    QHBoxLayout* failureRow = nullptr;
    failure_ = hbox(this, 10, &failureRow);
    failureRow->addWidget(symbolView(QStringLiteral("exclamationmark.triangle.fill"), 13,
                                     Tint::of(colors::amber()), &theme_, QSize(14, 16), failure_),
                          0, Qt::AlignTop);
    failureMessage_ = new TextLine({}, fonts::caption(), Tint::secondary(), &theme_, failure_);
    failureMessage_->setWrap(true);
    failureRow->addWidget(failureMessage_, 1, Qt::AlignTop);
    failureRow->addSpacing(8);
    tryAgain_ = new KitButton(QStringLiteral("Try Again"), KitButton::Style::bordered,
                              KitButton::Size::small, {}, failure_);
    failureRow->addWidget(tryAgain_, 0, Qt::AlignTop);
    // A retry is the same call as "Update Now"; there is no separate way to resume.
    connect(tryAgain_, &QAbstractButton::clicked, this, [this] { updates_.downloadAndInstall(); });
    stack->addWidget(failure_);

    // The action row.
    QHBoxLayout* actionRow = nullptr;
    actions_ = hbox(this, 12, &actionRow);
    updateNow_ =
        new KitButton(QStringLiteral("Update Now"), KitButton::Style::prominent,
                      KitButton::Size::regular, QStringLiteral("arrow.down.app"), actions_);
    actionRow->addWidget(updateNow_);
    later_ = new KitButton(QStringLiteral("Later"), KitButton::Style::plain,
                           KitButton::Size::regular, {}, actions_);
    actionRow->addWidget(later_);
    actionRow->addStretch(1);
    connect(updateNow_, &QAbstractButton::clicked, this, [this] { updates_.downloadAndInstall(); });
    connect(later_, &QAbstractButton::clicked, this, [this] { updates_.dismissBanner(); });
    stack->addWidget(actions_);

    // The installer notice.
    QHBoxLayout* installerRow = nullptr;
    installer_ = hbox(this, 10, &installerRow);
    installerRow->addWidget(symbolView(QStringLiteral("arrow.down.circle.fill"), 13,
                                       Tint::secondary(), &theme_, QSize(14, 16), installer_),
                            0, Qt::AlignTop);
    installerNotice_ = new TextLine({}, fonts::caption(), Tint::secondary(), &theme_, installer_);
    installerNotice_->setWrap(true);
    installerRow->addWidget(installerNotice_, 1, Qt::AlignTop);
    // The button exists only when there is something to reveal the file with. Without a revealer
    // the notice stands alone.
    if (revealer_) {
        installerRow->addSpacing(8);
        showInstaller_ = new KitButton(kShowInstallerTitle, KitButton::Style::bordered,
                                       KitButton::Size::small, {}, installer_);
        installerRow->addWidget(showInstaller_, 0, Qt::AlignTop);
        connect(showInstaller_, &QAbstractButton::clicked, this, [this] {
            // The phase is read at the moment of the click, not when the row was shown, and the
            // file is revealed only if an installer is still ready and lies on this machine.
            const update::UpdatePhase& phase = updates_.phase();
            if (phase.kind() == update::UpdatePhase::Kind::readyToOpen &&
                phase.file().isLocalFile())
                revealer_->reveal(phase.file().toLocalFile());
        });
    }
    stack->addWidget(installer_);

    // Every change of phase group glides the card to its new height.
    heightSpring_ = new ui::SpringAnimation(
        kPhaseSpring,
        [this](double v) {
            // The spring runs from 0, the old height, to 1, the new one: going from 200 to 260, a
            // value of 0.5 gives 230. At 1 the height is released rather than fixed, so that later
            // changes of text or width can resize the card.
            if (v >= 1)
                releaseHeight();
            else
                setFixedHeight(int(std::lround(heightFrom_ + (heightTo_ - heightFrom_) * v)));
        },
        this);
    // Resting at 1 means that no glide is under way.
    heightSpring_->jumpTo(1);

    connect(&updates_, &update::UpdateService::phaseChanged, this, &UpdateCard::refresh);
    connect(&updates_, &update::UpdateService::availableChanged, this, &UpdateCard::refresh);
    // The notes' words and links are coloured as they are laid out: again when the appearance
    // or the palette changes.
    const auto recolour = [this] {
        update();
        recolourNotes();
    };
    // Custom themes are watched as well as the active id, since an edit to the palette in use can
    // change the accent while the id stays the same.
    connect(&theme_, &theme::ThemeService::activePresetIDChanged, this, recolour);
    connect(&theme_, &theme::ThemeService::customThemesChanged, this, recolour);
    new ui::AppearanceWatch(this, [this] { recolourNotes(); });
    // Has to come last: it touches nearly every widget made above and may use the height spring.
    refresh();
}

UpdateCard::~UpdateCard() = default;

void UpdateCard::refresh() {
    const auto& offer = updates_.available();
    if (!offer)
        return;  // nothing to show; the screen takes the card away
    const update::UpdatePhase& phase = updates_.phase();
    const PhaseGroup group = phaseGroup(phase);
    // Compared before group_ is overwritten. Several updates in one group, such as successive
    // download percentages, leave this false and so cause no glide.
    const bool groupChanged = group != group_;
    group_ = group;
    // Taken before any row is shown, hidden or given new text, as this is where the glide starts.
    const int heightBefore = height();

    static_cast<UpdateBadge*>(badge_)->setSymbol(updateSymbol(phase));
    const QString title = updateTitle(phase, offer->version);
    if (title != title_->text()) {
        // The fade begins while the label still holds the old title, and the new text follows. An
        // unchanged title is left alone, so it doesn't flicker on every progress step.
        titleFade_->begin();
        title_->setText(title);
    }
    const QString details = updateDetails(*offer);
    details_->setText(details);
    details_->setVisible(!details.isEmpty());
    rollback_->setVisible(offer->direction == update::UpdateInfo::Direction::rollback);

    // The notes step aside while work is under way, but notesOpen_ is kept, so they return as open
    // or closed as they were.
    const bool notesShown = !offer->notes.isEmpty() && group != PhaseGroup::working;
    notesToggle_->parentWidget()->setVisible(notesShown);
    // Notes that are closed are not laid out here; setNotesOpen() does that when they are wanted.
    if (notesShown && notesOpen_ && notesShown_ != offer->notes)
        buildNotes();

    workingFade_->setShown(group == PhaseGroup::working);
    if (group == PhaseGroup::working) {
        // The percentage rolls from one value to the next; a word, and the first text of a
        // working row that fades in, show at once.
        const QString status = workingStatusText(phase);
        const auto percent = downloadPercent(phase);
        // Three cases: a phase without a percentage sets its words; the first percentage of a new
        // working row sets the text and then the figure; a later one, say 41 after 40, sets only
        // the figure and so rolls.
        if (!percent || groupChanged)
            status_->setText(status);
        if (percent)
            status_->setFigure(double(*percent), status);
        const auto amount = downloadAmountText(phase, offer->sizeBytes, ui::byteUnits(*this));
        amount_->setText(amount.value_or(QString()));
        amount_->setVisible(amount.has_value());
        // On entering the working group the bar jumps to its value, so it doesn't slide there from
        // where an earlier attempt left off.
        bar_->setFraction(workingBarFraction(phase), !groupChanged);
    }
    failure_->setVisible(group == PhaseGroup::failure);
    if (group == PhaseGroup::failure)
        failureMessage_->setText(phase.message());
    // After a failure this row stays next to "Try Again", so the offer can still be put off with
    // "Later".
    actions_->setVisible(group == PhaseGroup::offer || group == PhaseGroup::failure);
    updateNow_->setEnabled(!phase.isBusy());
    installer_->setVisible(group == PhaseGroup::installer);
    if (group == PhaseGroup::installer)
        installerNotice_->setText(
            installerNotice(phase.file().toLocalFile(), platform::homePath()));
    // Only once all the rows are settled, because glideFrom() asks the layout for the new height.
    if (groupChanged)
        glideFrom(heightBefore);
}

void UpdateCard::glideFrom(int from) {
    QLayout* stack = layout();
    // With nobody to see it, or before the card has been given a height, there is nothing to glide
    // from and the new height applies at once.
    const bool animate = !ui::reduceMotion(*this) && ui::isOnScreen(this) && from > 0;
    // The texts wrap, so the height depends on the current width. The layout is asked directly
    // because the widget's own height may still be fixed by a glide in progress.
    const int to = stack->hasHeightForWidth() ? stack->totalHeightForWidth(width())
                                              : stack->totalSizeHint().height();
    if (!animate || to == from) {
        heightSpring_->jumpTo(1);
        releaseHeight();
        return;
    }
    // Both ends are set before the spring is touched, since its callback computes the height from
    // them. If another glide was running, from is the height it had reached, so the card carries
    // on without a jump.
    heightFrom_ = from;
    heightTo_ = to;
    heightSpring_->jumpTo(0);
    setFixedHeight(from);
    heightSpring_->animateTo(1);
}

void UpdateCard::releaseHeight() {
    // Already free: leaves early rather than setting the limits again.
    if (minimumHeight() == 0 && maximumHeight() == QWIDGETSIZE_MAX)
        return;
    // Back to the height the layouts give it.
    setMinimumHeight(0);
    // setFixedHeight sets both the minimum and the maximum, so both have to go back to Qt's
    // defaults.
    setMaximumHeight(QWIDGETSIZE_MAX);
}

ui::SymbolView* UpdateCard::badgeSymbol() const {
    return static_cast<UpdateBadge*>(badge_)->symbolView();
}

void UpdateCard::buildNotes() {
    const auto& offer = updates_.available();
    if (!offer)
        return;
    // Remembers which notes the label holds; the other methods compare this with the offer to tell
    // whether a rebuild is due.
    notesShown_ = offer->notes;
    // The document is only a workshop: it is restyled here, handed to the label as HTML and
    // destroyed at the end of the function.
    const std::unique_ptr<QTextDocument> document = releaseNotesDocument(offer->notes);
    document->setDefaultFont(fonts::caption());
    // The secondary grey and the accent in their readable text forms on the card, where its
    // tint is strongest.
    const theme::ColorPair card = ui::tintedSurface(theme_.accent(), 0.2, ui::pageColor());
    const QColor text = ui::textColor(*this, ui::secondaryLabelColor(), fonts::caption(), card);
    const QColor link = ui::textColor(*this, theme_.accent(), fonts::caption(), card);
    // Links in the accent colour (the reader gives them the desktop's link colour). The runs
    // are gathered first: recolouring merges fragments.
    std::vector<std::pair<int, int>> links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                links.emplace_back(it.fragment().position(), it.fragment().length());
    QTextCharFormat linkFormat;
    linkFormat.setForeground(link);
    // A link at position 10 with length 5 is selected from 10 to 15. Merging changes only the
    // foreground and keeps the link target and any bold or italic.
    for (const auto& [position, length] : links) {
        QTextCursor cursor(document.get());
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(linkFormat);
    }
    // The links carry their colour in the HTML, while the ordinary text takes its colour from the
    // label's palette.
    QPalette palette = notes_->palette();
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Link, link);
    palette.setColor(QPalette::LinkVisited, link);
    notes_->setPalette(palette);
    notes_->setText(document->toHtml());
}

void UpdateCard::recolourNotes() {
    // The colours are written into the built text, so a repaint can't change them and the notes
    // have to be built again. This applies while they are open and the label holds the current
    // offer's notes.
    if (notesOpen_ && updates_.available() && notesShown_ == updates_.available()->notes)
        buildNotes();
}

void UpdateCard::setNotesOpen(bool open) {
    notesOpen_ = open;
    static_cast<NotesToggle*>(notesToggle_)->setOpen(open);
    // Built before the label is shown, so it never appears empty or with an earlier offer's notes.
    // Opening the same notes a second time reuses the text.
    if (open && updates_.available() && notesShown_ != updates_.available()->notes)
        buildNotes();
    notes_->setVisible(open);
}

void UpdateCard::openLink(const QString& link) {
    // Strict parsing makes a malformed address an invalid URL instead of repairing it. Without an
    // opener, or if isOpenableNotesLink() refuses the URL, the click has no effect.
    const QUrl url(link, QUrl::StrictMode);
    if (opener_ && isOpenableNotesLink(url))
        opener_->openUrl(url);
}

void UpdateCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ui::resolveColor(*this, theme_.accent());
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    QColor from = accent;
    // The tint falls from 0.2 at the top left to 0.1 at the bottom right. buildNotes() picks its
    // text colours against the 0.2 end, so a stronger tint here has to be matched there.
    from.setAlphaF(0.2f);
    QColor to = accent;
    to.setAlphaF(0.1f);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
}

QString UpdateCard::titleText() const {
    return title_->text();
}
QString UpdateCard::symbolName() const {
    return static_cast<UpdateBadge*>(badge_)->symbol();
}
bool UpdateCard::showsRollbackNote() const {
    // Asks whether the note was hidden explicitly, not whether it can be seen, so the answer holds
    // even while the card itself isn't on screen.
    return !rollback_->isHidden();
}
bool UpdateCard::showsNotesToggle() const {
    return !notesToggle_->parentWidget()->isHidden();
}
QWidget* UpdateCard::notesBox() const {
    return notesToggle_->parentWidget();
}
bool UpdateCard::notesOpen() const {
    return notesOpen_;
}
QString UpdateCard::statusText() const {
    // Goes by the fade's state rather than the widget's, because the row may still be visible
    // while it fades out.
    return !workingFade_->isShown() ? QString() : status_->text();
}
QString UpdateCard::amountText() const {
    return !workingFade_->isShown() || amount_->isHidden() ? QString() : amount_->text();
}
QString UpdateCard::failureText() const {
    return failure_->isHidden() ? QString() : failureMessage_->text();
}
bool UpdateCard::showsInstallerNotice() const {
    return !installer_->isHidden();
}

QString UpdateCard::installerNoticeText() const {
    // Gives the last text set, even after the row is hidden; showsInstallerNotice() tells whether
    // it is current.
    return installerNotice_->text();
}

}  // namespace velnor::settings
