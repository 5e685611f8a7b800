/*
 * Lays out a page of hardware facts once and afterwards changes its texts in place. build()
 * creates the cards with empty labels, refreshFacts() fills them from facts_, and refreshLive()
 * then writes the figures that move with the monitor's passes, so facts_ must be set before either
 * refresh runs. The two collapsible sections get their content from callbacks into the view, which
 * also record what the Tech Specs were built from. That record lets the refreshes rebuild those
 * cards only when their inputs differ. Rows that offer a copy menu share one base class, which
 * keeps the text to copy apart from the text on display.
 */
#include "features/hardware/view/DeviceInfoView.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "engine/SystemMonitor.h"
#include "features/hardware/model/DisplayRows.h"
#include "features/hardware/model/MachineSpecText.h"
#include "features/hardware/view/CollapsibleSection.h"
#include "kit/CardStackLayout.h"
#include "kit/FigureText.h"
#include "kit/HeroCard.h"
#include "kit/KitColors.h"
#include "kit/ScreenBar.h"
#include "platform/Clock.h"
#include "platform/DesktopServices.h"
#include "platform/Displays.h"
#include "platform/UserDefaults.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

using hw::CapsuleText;
using hw::Hairline;
using hw::symbolView;
using hw::TextLine;
using hw::Tint;
namespace font = hw::font;

namespace {

// The theme key behind the page's symbols, the capsules and the spec category titles.
const QString kAccent = QStringLiteral("accent");
// Stands in for an empty specification value on screen and is never what a row copies.
const QString kDash = QStringLiteral("—");
// The gap seen between card edges. The layouts subtract the shadow margins from it, because each
// card widget is larger than the card drawn in it.
constexpr int kCardGap = 14;

// A filled circle in a colour that can change.
class Dot final : public QWidget {
public:
    // A fractional size is rounded up for the widget, so a dot of 6.5 gets a 7 by 7 widget and is
    // not cut off at the edge.
    Dot(double size, QWidget* parent) : QWidget(parent), size_(size) {
        setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    }
    // An unchanged colour returns early, so repeated calls cost no repaint.
    void setColor(const theme::ColorPair& color) {
        if (color_ == color)
            return;
        color_ = color;
        update();
    }
    const theme::ColorPair& color() const { return color_; }

protected:
    // The colour pair is resolved at paint time rather than stored resolved, so a plain update()
    // is enough to pick up a changed appearance.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, color_));
        p.drawEllipse(QRectF(0, 0, size_, size_));
    }

private:
    double size_;
    theme::ColorPair color_;
};

// The header's info pill: the label over the value the user can select.
class InfoPill final : public CopyableRow {
public:
    InfoPill(const QString& label, const QString& value, platform::Clipboard& clipboard,
             const theme::ThemeService* theme, QWidget* parent)
        : CopyableRow(label, value, clipboard, parent) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(4, 0, 4, 0);
        stack->setSpacing(3);
        auto* caption = new TextLine(label.toUpper(), font::make(10, QFont::DemiBold, 0.5),
                                     Tint::secondary(), theme, this);
        caption->setAlignment(Qt::AlignCenter);
        stack->addWidget(caption);
        // Figures: the live uptime keeps its width as it counts.
        valueLabel_ =
            new hw::SelectableText(value, figureFont(font::make(13, QFont::DemiBold)), this);
        valueLabel_->setAlignment(Qt::AlignCenter);
        valueLabel_->setMinimumScale(0.65);
        stack->addWidget(valueLabel_);
        // The width hint is ignored, so the pills split the row by their equal stretch factors and
        // a long serial does not take room from its neighbours.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // Sets the copyable value and the visible text together, so the menu copies what the pill
    // shows. An unchanged value is skipped, unless the label is still empty, as it is before the
    // first fill.
    void showValue(const QString& value) {
        if (value == this->value() && !valueLabel_->fullText().isEmpty())
            return;
        setValue(value);
        valueLabel_->setFullText(value);
    }

private:
    hw::SelectableText* valueLabel_;
};

// One row of a spec card: the label, and the value the user can select.
class SpecRow final : public CopyableRow {
public:
    // The base class receives the raw value while the label below receives the dash for an empty
    // one. A row showing a dash therefore has an empty value(), and makeMenu() offers nothing to
    // copy.
    SpecRow(const screens::SpecItem& item, platform::Clipboard& clipboard,
            const theme::ThemeService* theme, QWidget* parent)
        : CopyableRow(item.label, item.value, clipboard, parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 5, 0, 5);
        row->setSpacing(10);
        auto* label = new TextLine(item.label, font::make(font::kCaption, QFont::Medium),
                                   Tint::secondary(), theme, this);
        label->setMinimumScale(0.85);
        // Short labels share a column of 110 so their values line up, and long ones stop at 180 so
        // the value keeps its room. A label 90 wide gets 110, one 150 wide keeps 150, and one 240
        // wide gets 180.
        label->setFixedWidth(std::clamp(label->sizeHint().width(), 110, 180));
        row->addWidget(label, 0, Qt::AlignTop);
        auto* value =
            new hw::SelectableWrappedText(item.value.isEmpty() ? kDash : item.value,
                                          font::make(font::kCaption), Tint::primary(), theme, this);
        row->addWidget(value, 1, Qt::AlignTop);
    }
};

// A fixed gap for a stack whose own spacing is zero, used on both sides of the line between two
// displays.
QWidget* verticalSpacer(int height, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setFixedHeight(height);
    return w;
}

}  // namespace

// --- CopyableRow ---------------------------------------------------------------------------------

CopyableRow::CopyableRow(const QString& label, const QString& value, platform::Clipboard& clipboard,
                         QWidget* parent)
    : QWidget(parent), label_(label), value_(value), clipboard_(clipboard) {}

// Returns null for an empty value, so callers must test the result before they use it.
QMenu* CopyableRow::makeMenu(QWidget* parent) {
    if (value_.isEmpty())
        return nullptr;
    auto* menu = new QMenu(parent);
    // The value is captured as it stands when the menu is made. An uptime that ticks on while the
    // menu is open does not change what the action copies.
    const QString value = value_;
    // The row is the context object of the action's connection, so the handler cannot run on a row
    // that has been destroyed.
    menu->addAction(QStringLiteral("Copy ") + label_, this,
                    [this, value] { clipboard_.setText(value); });
    return menu;
}

// The event is accepted even when there is no menu, because an ignored context menu event would
// travel on to the parent widget.
void CopyableRow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu(this);
    if (!menu) {
        event->accept();
        return;
    }
    // popup() returns at once, so the menu cannot be deleted here. It deletes itself when it
    // closes, which keeps closed menus from piling up under the row.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// --- DeviceInfoView ------------------------------------------------------------------------------

DeviceInfoView::DeviceInfoView(Environment env, QWidget* parent)
    : hw::PageBackground(parent),
      monitor_(env.monitor),
      deviceService_(env.deviceService),
      theme_(env.theme),
      defaults_(env.defaults),
      clock_(env.clock),
      clipboard_(&env.clipboard),
      screens_(&env.displays) {
    build();
}

DeviceInfoView::~DeviceInfoView() = default;

// The order matters: facts_ is read before the sections exist because specsContent() uses it, the
// cards are made before the loops that share pictures among them, and the first fill comes last
// because it writes to nearly every label.
void DeviceInfoView::build() {
    setAccessibleName(QStringLiteral("Device Info"));
    cardPictures_ = std::make_shared<SoftTilePictures>();
    facts_ = deviceService_.info();

    // A hairline under the title while the cards scroll beneath it.
    const ScreenPage page = buildScreenPage(this, QStringLiteral("Device Info"));
    auto* content = new QWidget;
    // Cards 14 apart, counted from the cards themselves (their shadows' room overlaps).
    const QMargins shadow = SoftTile::shadowMargins();
    // The spacing can turn out negative. With shadow margins of 8 above and 10 below, say, it is
    // 14 - 18 = -4: the widgets overlap by 4 and the visible cards still stand 14 apart.
    auto* stack = new CardStackLayout(Qt::Vertical, kCardGap - shadow.top() - shadow.bottom(),
                                      QMargins(6, 0, 6, 8), content);
    stack->addCard(buildHeader());
    stack->addCard(buildHardwareRow());
    stack->addCard(buildSystemCard());

    // The section calls back for its content, so specsContent() must be ready to run at any time
    // after this line and more than once.
    specs_ = new CollapsibleSection(
        QStringLiteral("list.bullet.clipboard"), QStringLiteral("Tech Specs"), defaults_,
        kSpecsExpandedKey, &theme_, [this] { return specsContent(); }, content);
    stack->addCard(specs_);
    displays_ = new CollapsibleSection(
        QStringLiteral("display"), QStringLiteral("Attached Displays"), defaults_,
        kDisplaysExpandedKey, &theme_, [this] { return displaysContent(); }, content);
    stack->addCard(displays_);
    // The cards share their pictures: one blurred shadow per corner radius, stretched to each.
    for (SoftTile* card : std::initializer_list<SoftTile*>{specs_, displays_})
        card->setSharedPictures(cardPictures_);
    // cards_ is filled by the three builders called above, so this loop has to come after them. A
    // card appended later would not get the shared pictures.
    for (HeroCard* card : std::as_const(cards_))
        card->setSharedPictures(cardPictures_);
    setPageContent(page, content);

    // The service's facts overwrite whatever setFacts() put in place.
    connect(&deviceService_, &engine::DeviceInfoService::infoChanged, this, [this] {
        facts_ = deviceService_.info();
        refreshFacts();
    });
    // A finished pass refreshes only the moving figures and leaves the header and the processor
    // rows alone.
    connect(&monitor_, &engine::SystemMonitor::passFinished, this, &DeviceInfoView::refreshLive);
    // The accent can change in two ways, by choosing another preset or by a change to the custom
    // themes, so both signals lead to the same refresh.
    connect(&theme_, &theme::ThemeService::activePresetIDChanged, this,
            &DeviceInfoView::refreshAccent);
    connect(&theme_, &theme::ThemeService::customThemesChanged, this,
            &DeviceInfoView::refreshAccent);

    // The labels are empty until this call, which also runs refreshLive() at its end.
    refreshFacts();
}

// The title is put in capitals here, so callers may pass it in either case. The caption takes all
// the spare width, which keeps the symbol at the left edge.
QWidget* DeviceInfoView::cardHeader(const QString& symbol, const QString& title, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    layout->addWidget(symbolView(symbol, 13, Tint::themed(kAccent), &theme_, QSize(16, 16), row));
    auto* caption = new TextLine(title.toUpper(), font::make(10, QFont::Bold, 0.6),
                                 Tint::secondary(), &theme_, row);
    layout->addWidget(caption, 1);
    return row;
}

// Texts and the device symbol start empty and are set by refreshFacts(), while the pills are
// filled by refreshPills().
QWidget* DeviceInfoView::buildHeader() {
    auto* card = new HeroCard(theme_.accent());
    cards_.append(card);
    auto* body = new QWidget(card);
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    auto* identity = new QHBoxLayout;
    identity->setSpacing(16);
    deviceSymbol_ = symbolView(QString(), 46, Tint::themed(kAccent), &theme_, QSize(80, 80), body);
    identity->addWidget(deviceSymbol_);
    // The title over the chip line, 4 apart, the pair centred beside the symbol.
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    names->addStretch(1);
    title_ = new TextLine(QString(), font::make(22, QFont::Bold), Tint::primary(), &theme_, body);
    title_->setWrap(true, 2);
    names->addWidget(title_);
    chipLine_ = new TextLine(QString(), font::make(13), Tint::secondary(), &theme_, body);
    chipLine_->setMinimumScale(0.85);
    names->addWidget(chipLine_);
    names->addStretch(1);
    identity->addLayout(names, 1);
    identity->addSpacing(12);
    osCapsule_ = new CapsuleText(QString(), font::make(11, QFont::DemiBold), Tint::themed(kAccent),
                                 0.12, QMargins(9, 4, 9, 4), &theme_, body);
    // In a narrow window the system's name gives way before the title does.
    osCapsule_->setMinimumTextWidth(72);
    // Only a starting value: refreshFacts() replaces it with a minimum that depends on the title's
    // length.
    title_->setMinimumWidth(150);
    identity->addWidget(osCapsule_, 0, Qt::AlignVCenter);
    stack->addLayout(identity);

    stack->addWidget(new Hairline(Qt::Horizontal, 0, body));

    pillRow_ = new QWidget(body);
    auto* pills = new QHBoxLayout(pillRow_);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->setSpacing(0);
    // These labels are also the keys by which refreshPills() finds each pill's value, so they must
    // match the labels that screens::infoPills() returns. A pill whose label finds no match is
    // hidden.
    for (const QString& label : {QStringLiteral("Memory"), QStringLiteral("Uptime"),
                                 QStringLiteral("Identifier"), QStringLiteral("Serial")}) {
        // Every pill but the first gets a divider on its left, so the divider before pill i is
        // pillDividers_[i - 1]. Four pills give three dividers.
        if (!pills_.isEmpty()) {
            auto* divider = new Hairline(Qt::Vertical, 26, pillRow_);
            pills->addWidget(divider, 0, Qt::AlignVCenter);
            pillDividers_.append(divider);
        }
        auto* pill = new InfoPill(label, QString(), *clipboard_, &theme_, pillRow_);
        pills->addWidget(pill, 1);
        pills_.append(pill);
    }
    stack->addWidget(pillRow_);
    card->addContent(body);
    return card;
}

// Both cards come from one lambda, which hands the subtitle and the rows layout back through
// reference parameters so that they land in the matching members.
QWidget* DeviceInfoView::buildHardwareRow() {
    auto* row = new QWidget;
    // Equal widths, 14 apart, each card as tall as its own content.
    const QMargins shadow = SoftTile::shadowMargins();
    auto* layout =
        new CardStackLayout(Qt::Horizontal, kCardGap - shadow.left() - shadow.right(), {}, row);
    layout->setOwnHeightsAcross(true);
    auto makeCard = [&](const QString& symbol, const QString& title, TextLine*& subtitle,
                        QVBoxLayout*& rows) {
        auto* card = new HeroCard(theme_.accent(), row);
        cards_.append(card);
        card->addContent(cardHeader(symbol, title, card));
        subtitle = new TextLine(QString(), font::make(15, QFont::DemiBold), Tint::primary(),
                                &theme_, card);
        subtitle->setWrap(true, 2);
        card->addContent(subtitle);
        // The rows sit in a widget of their own so that fillRows() can hide the whole block,
        // spacing included, when there are none.
        auto* rowsBox = new QWidget(card);
        rows = new QVBoxLayout(rowsBox);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(5);
        card->addContent(rowsBox);
        // With the width hint ignored, a long processor name wraps inside its card instead of
        // making that card wider than the other.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addCard(card);
        return card;
    };
    makeCard(QStringLiteral("cpu"), QStringLiteral("CPU"), cpuSubtitle_, cpuRows_);
    gpuCard_ = makeCard(QStringLiteral("display"), QStringLiteral("GPU"), gpuSubtitle_, gpuRows_);
    return row;
}

// Builds six cells in two columns: five plain texts, which refreshLive() sets by position, and the
// thermal state, which has its own dot and word.
QWidget* DeviceInfoView::buildSystemCard() {
    auto* card = new HeroCard(theme_.accent());
    cards_.append(card);
    card->addContent(
        cardHeader(QStringLiteral("waveform.path.ecg"), QStringLiteral("SYSTEM"), card));
    auto* gridBox = new QWidget(card);
    auto* grid = new QGridLayout(gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The order is a contract. refreshLive() writes the result of screens::systemCells() into
    // these cells by index, and systemValue() looks labels up in a list of the same order.
    const QStringList labels = {QStringLiteral("OS"), QStringLiteral("Uptime"),
                                QStringLiteral("Load 1 min"), QStringLiteral("Load 5 min"),
                                QStringLiteral("Load 15 min")};
    auto makeCell = [&](int index, const QString& label) {
        auto* cell = new QWidget(gridBox);
        cell->setMinimumWidth(10);
        // A cell's width hint is ignored so that the equal column stretch decides, and a long
        // system name cannot push the second column aside.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* stack = new QVBoxLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(1);
        stack->addWidget(
            new TextLine(label, font::make(font::kCaption2), Tint::secondary(), &theme_, cell));
        // Cells fill row by row: index 3 goes to row 1, column 1, and index 4 to row 2, column 0.
        grid->addWidget(cell, index / 2, index % 2);
        return stack;
    };
    for (int i = 0; i < labels.size(); ++i) {
        QVBoxLayout* stack = makeCell(i, labels[i]);
        auto* value = new TextLine(QString(), font::make(font::kCaption, QFont::Medium),
                                   Tint::primary(), &theme_, stack->parentWidget());
        value->setMinimumScale(0.75);
        value->setElideMode(Qt::ElideMiddle);
        value->setStableFrame(true);
        stack->addWidget(value);
        systemValues_.append(value);
    }
    // The thermal cell takes index 5, right after the five labels above, which is row 2, column 1.
    // Another label in that list would need this index moved.
    QVBoxLayout* thermal = makeCell(5, QStringLiteral("Thermal"));
    auto* line = new QHBoxLayout;
    line->setSpacing(5);
    auto* dot = new Dot(6, thermal->parentWidget());
    // Kept as a plain QWidget pointer because Dot is local to this file and the header cannot name
    // it. refreshLive() casts it back, so nothing but a Dot may be stored here.
    thermalDot_ = dot;
    line->addWidget(dot, 0, Qt::AlignVCenter);
    thermalWord_ = new TextLine(QString(), font::make(font::kCaption, QFont::Medium),
                                Tint::primary(), &theme_, thermal->parentWidget());
    thermalWord_->setStableFrame(true);
    line->addWidget(thermalWord_, 1);
    thermal->addLayout(line);
    card->addContent(gridBox);
    return card;
}

// Replaces all rows of a card with the given list. The layout must belong to a box of its own,
// since that box is hidden as a whole when the list is empty.
void DeviceInfoView::fillRows(QVBoxLayout* rows, const QList<screens::InfoRow>& list) {
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() leaves the old row alive until control returns to the event loop.
            // Hiding it first keeps it from showing under the new rows.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget, so the two are disposed of separately.
        delete item;
    }
    QWidget* box = rows->parentWidget();
    // No rows (a graphics processor the facts do not name): no empty gap under the subtitle.
    box->setVisible(!list.isEmpty());
    for (const screens::InfoRow& r : list) {
        auto* row = new QWidget(box);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        auto* label =
            new TextLine(r.label, font::make(font::kCaption2), Tint::secondary(), &theme_, row);
        label->setHugging(true);
        line->addWidget(label, 0, Qt::AlignBottom);
        line->addSpacing(4);
        auto* value = new TextLine(r.value, figureFont(font::make(font::kCaption, QFont::Medium)),
                                   Tint::primary(), &theme_, row);
        value->setMinimumScale(0.75);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value, 1, Qt::AlignBottom);
        rows->addWidget(row);
    }
}

// Takes the same path as a change reported by the service, so the live figures and the Tech Specs
// are brought up to date too.
void DeviceInfoView::setFacts(const engine::DeviceInfo& facts) {
    facts_ = facts;
    refreshFacts();
}

// Writes everything that depends on facts_, then the live figures. It needs every label in place,
// so it can run only once build() has made the cards.
void DeviceInfoView::refreshFacts() {
    // Must come before refreshLive(), which reads the uptime from this object.
    uptime_.follow(facts_.bootTime, clock_);
    deviceSymbol_->setSymbol(facts_.symbolName());
    const QString title = screens::headerTitle(facts_);
    title_->setText(title);
    // The title may take two lines; in a narrow window it keeps about half its length per line
    // and the system's name gives way first.
    const int halfTitle = QFontMetrics(title_->font()).horizontalAdvance(title) / 2 + 12;
    // A title 400 wide asks for 200 + 12 = 212. One 200 wide comes to 112 and is raised to 150,
    // and one 800 wide comes to 412 and is held at 320. The extra 12 leaves slack for a line break
    // that misses the exact middle.
    title_->setMinimumWidth(std::clamp(halfTitle, 150, 320));
    chipLine_->setText(screens::chipLine(facts_));
    const QString os = screens::shortOSVersion(facts_.macOSVersion);
    osCapsule_->setText(os);
    // Without a version the capsule is hidden, as it would otherwise be drawn around no text.
    osCapsule_->setVisible(!os.isEmpty());

    cpuSubtitle_->setText(screens::processorName(facts_));
    fillRows(cpuRows_, screens::cpuRows(facts_));
    gpuSubtitle_->setText(screens::gpuSubtitle(facts_));
    fillRows(gpuRows_, screens::gpuRows(facts_));

    // New facts (a hardware change) give new machine specifications.
    if (specs_ && specs_->isExpanded() && shownInputs_ && specsFacts_ != facts_.specs)
        specs_->rebuild();
    // The check above covers changed specifications, which are not part of CatalogueInputs. This
    // call covers the rest, such as a new model name or identifier, by comparing the inputs
    // themselves.
    refreshLive();
}

// Shows the pills that have a row in the result and hides the others, each with the divider on its
// left. If Identifier is missing, divider 1 goes with it and Memory, Uptime and Serial remain with
// one line between neighbours.
void DeviceInfoView::refreshPills(double uptime) {
    const QList<screens::InfoRow> rows = screens::infoPills(facts_, uptime);
    for (int i = 0; i < pills_.size(); ++i) {
        // The cast holds because buildHeader() appends nothing but InfoPill objects to this list.
        auto* pill = static_cast<InfoPill*>(pills_[i]);
        const auto row = std::find_if(rows.begin(), rows.end(), [pill](const screens::InfoRow& r) {
            return r.label == pill->label();
        });
        const bool present = row != rows.end();
        pill->setVisible(present);
        if (i > 0)
            pillDividers_[i - 1]->setVisible(present);
        if (present)
            pill->showValue(row->value);
    }
}

// Runs after each finished pass and at the end of refreshFacts(), so its steps are either cheap or
// guarded by a comparison with what is already shown.
void DeviceInfoView::refreshLive() {
    const double uptime = uptime_.seconds(clock_);
    refreshPills(uptime);
    const bool cpuRead = monitor_.isRead(engine::SystemMonitor::Record::cpu);
    const QList<screens::InfoRow> cells =
        screens::systemCells(facts_, uptime, monitor_.cpu().loadAverage, cpuRead);
    // The shorter of the two lists sets the limit, so a cell without a label of its own is
    // ignored.
    for (int i = 0; i < cells.size() && i < systemValues_.size(); ++i)
        systemValues_[i]->setText(cells[i].value);

    const engine::ThermalLevel level = monitor_.cpu().thermalState;
    // The test for an empty word lets the first call through. thermal_ starts as nominal and
    // thermalRead_ as false, so a first call with those same values would otherwise leave the cell
    // blank.
    if (thermalWord_->text().isEmpty() || level != thermal_ || cpuRead != thermalRead_) {
        thermal_ = level;
        thermalRead_ = cpuRead;
        // Before the processor's record is read the state is not known: the word says so in the
        // secondary grey, which judges nothing.
        const theme::ColorPair colour =
            cpuRead ? screens::thermalColor(level) : secondaryLabelColor();
        thermalWord_->setText(screens::thermalLabel(level, cpuRead));
        thermalWord_->setTint(cpuRead ? Tint::of(colour) : Tint::secondary());
        static_cast<Dot*>(thermalDot_)->setColor(colour);
    }
    // The Tech Specs cards follow the catalogue's inputs only (a battery sample changes none of
    // them).
    if (specs_ && specs_->isExpanded() && shownInputs_ && *shownInputs_ != catalogueInputs())
        specs_->rebuild();
}

// The hero cards were handed the accent when they were made, so they are given the new one. The
// other widgets are asked to repaint, because those that resolve their colours while painting, as
// Dot does, change only then.
void DeviceInfoView::refreshAccent() {
    for (HeroCard* card : std::as_const(cards_))
        card->setAccent(theme_.accent());
    update();
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
}

// What the choice of Tech Specs depends on, in the order of the struct's fields. Names are
// lowercased so that a difference in case alone causes no rebuild, and the battery counts only as
// present or absent, so a change between two installed states compares equal.
DeviceInfoView::CatalogueInputs DeviceInfoView::catalogueInputs() const {
    return {facts_.modelName.toLower(), facts_.modelIdentifier, facts_.cpuBrand.toLower(),
            monitor_.battery().state != engine::BatteryState::notInstalled};
}

QWidget* DeviceInfoView::specsContent() {
    const CatalogueInputs inputs = catalogueInputs();
    // The inputs and specifications are recorded as the cards are built from them, so the next
    // refresh compares against what is on show and does not rebuild again for the same change.
    shownInputs_ = inputs;
    specsFacts_ = facts_.specs;
    ++catalogueBuilds_;
    // The catalogue's cards for a model it knows, else the machine's own specifications.
    const QList<screens::SpecGroup> groups =
        screens::techSpecGroups(facts_, inputs.hasBattery, byteUnits(*this));
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    for (const screens::SpecGroup& group : groups) {
        auto* card = new QWidget(box);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(7);
        column->addWidget(new TextLine(group.category.toUpper(), font::make(10, QFont::Bold, 0.6),
                                       Tint::themed(kAccent, 0.85), &theme_, card));
        auto* rows = new QVBoxLayout;
        rows->setSpacing(0);
        for (qsizetype i = 0; i < group.items.size(); ++i) {
            rows->addWidget(new SpecRow(group.items[i], *clipboard_, &theme_, card));
            // Lines go between rows only: three items get a line after the first and the second,
            // and a single item gets none.
            if (i + 1 < group.items.size())
                rows->addWidget(new Hairline(Qt::Horizontal, 0, card));
        }
        column->addLayout(rows);
        stack->addWidget(card);
    }
    // A guarded pointer, which turns null by itself when the box is deleted, so specRows() cannot
    // reach into a closed section's old content.
    specsContent_ = box;
    return box;
}

// Lists the displays as they are at the time of the call. The name of the screen that holds this
// window goes along as the main one, and it is empty if the window has no screen.
QWidget* DeviceInfoView::displaysContent() {
    const QWidget* top = window();
    const QScreen* on = top ? top->screen() : nullptr;
    const QString mainName = on ? on->name() : QString();
    const std::vector<platform::DisplayScreen> list = screens_->screens(mainName);
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (size_t i = 0; i < list.size(); ++i) {
        const screens::DisplayRow display = screens::displayRow(list[i]);
        auto* row = new QWidget(box);
        // displayNames() finds the rows by this object name and reads the accessible name set
        // below, so both must stay in step with it.
        row->setObjectName(QStringLiteral("displayRow"));
        row->setAccessibleName(display.name);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(14);
        line->addWidget(
            symbolView(display.symbol(), 22, Tint::themed(kAccent), &theme_, QSize(32, 28), row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* nameLine = new QHBoxLayout;
        nameLine->setSpacing(7);
        auto* name = new TextLine(display.name, font::make(font::kCallout, QFont::Medium),
                                  Tint::primary(), &theme_, row);
        name->setHugging(true);
        // Lets a long display name shrink in a narrow window rather than force the row wider.
        name->setMinimumWidth(0);
        nameLine->addWidget(name, 0);
        if (display.isMain)
            nameLine->addWidget(
                new CapsuleText(QStringLiteral("Main"),
                                font::make(font::kCaption2, QFont::DemiBold), Tint::themed(kAccent),
                                0.12, QMargins(6, 1, 6, 1), &theme_, row),
                0, Qt::AlignVCenter);
        // Takes the spare width, so the capsule stays right beside the name instead of drifting to
        // the far edge.
        nameLine->addStretch(1);
        texts->addLayout(nameLine);
        texts->addWidget(new TextLine(display.detail, font::make(font::kCaption), Tint::secondary(),
                                      &theme_, row));
        line->addLayout(texts, 1);
        stack->addWidget(row);
        if (i + 1 < list.size()) {
            stack->addWidget(verticalSpacer(4, box));
            stack->addWidget(new Hairline(Qt::Horizontal, 0, box));
            stack->addWidget(verticalSpacer(4, box));
        }
    }
    displaysContent_ = box;
    return box;
}

void DeviceInfoView::copyToPasteboard(const QString& text) {
    clipboard_->setText(text);
}

QString DeviceInfoView::titleText() const {
    return title_->text();
}

// isVisibleTo() asks whether the card would show if the page did, so the answer does not depend on
// the window being open.
bool DeviceInfoView::showsGpuCard() const {
    return gpuCard_->isVisibleTo(this);
}

QString DeviceInfoView::gpuSubtitleText() const {
    return gpuSubtitle_->text();
}

// fillRows() adds one layout item per row and hides the box for an empty list, so the item count
// is the row count.
int DeviceInfoView::gpuRowCount() const {
    return gpuRows_->parentWidget()->isVisibleTo(this) ? gpuRows_->count() : 0;
}

QString DeviceInfoView::chipLineText() const {
    return chipLine_->text();
}

QString DeviceInfoView::osCapsuleText() const {
    return osCapsule_->isVisibleTo(this) ? osCapsule_->text() : QString();
}

// Finds the value by the label's position, so this list must keep the order used in
// buildSystemCard(). An unknown label gives an empty string.
QString DeviceInfoView::systemValue(const QString& label) const {
    static const QStringList labels = {QStringLiteral("OS"), QStringLiteral("Uptime"),
                                       QStringLiteral("Load 1 min"), QStringLiteral("Load 5 min"),
                                       QStringLiteral("Load 15 min")};
    if (label == u"Thermal")
        return thermalWord_->text();
    const qsizetype i = labels.indexOf(label);
    return i < 0 ? QString() : systemValues_[i]->text();
}

// Reads the tint that refreshLive() put on the word, which is the secondary grey until the
// processor's record has been read.
QColor DeviceInfoView::thermalColour() const {
    return thermalWord_->tint().resolve(*this, &theme_);
}

// SpecRow declares no meta-object of its own, so the search goes by its base class. Without open
// content the list is empty.
QList<CopyableRow*> DeviceInfoView::specRows() const {
    return specsContent_ ? specsContent_->findChildren<CopyableRow*>() : QList<CopyableRow*>{};
}

QStringList DeviceInfoView::displayNames() const {
    QStringList names;
    if (displaysContent_)
        for (const QWidget* row :
             displaysContent_->findChildren<QWidget*>(QStringLiteral("displayRow")))
            names.append(row->accessibleName());
    return names;
}

}  // namespace velnor::ui
