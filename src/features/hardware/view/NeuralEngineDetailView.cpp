/*
 * Shows what is known about the machine's neural processor, or a notice that there is none,
 * followed by a fixed explanation of its uses. A change of facts or locale throws the cards away
 * and builds them again, while new live figures only replace texts in the existing tiles. Live
 * figures are read only while the page is on screen: a read ends in a callback that stores them in
 * live_, and refreshFactTexts() then combines them with facts_. Leaving the screen drops them, so
 * the page does not return with old numbers.
 */
#include "features/hardware/view/NeuralEngineDetailView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/SystemMonitor.h"
#include "features/hardware/model/NeuralEngineText.h"
#include "kit/Environment.h"
#include "kit/FigureText.h"
#include "kit/OnScreen.h"
#include "kit/ScreenBar.h"
#include "kit/SoftTile.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

using hw::CapsuleText;
using hw::IconBadge;
using hw::symbolView;
using hw::TextLine;
using hw::Tint;
namespace font = hw::font;

namespace {

const theme::ColorPair kGreen(0x5BC79A, 0x5FD0A2);
// Both halves of the pair are the same colour, so this tint does not vary with the appearance.
const theme::ColorPair kAmber(theme::Color::fromRgb255(224, 165, 90),
                              theme::Color::fromRgb255(224, 165, 90));

// Two keys name fixed colours defined here, and any other key is passed on as a theme colour. The
// symbol and the value of a fact tile share the result.
Tint factTint(const QString& key) {
    if (key == u"amber")
        return Tint::of(kAmber);
    if (key == u"green")
        return Tint::of(kGreen);
    return Tint::themed(key);
}

// Plain character pointers let the table below be a compile-time constant. The texts are converted
// with fromUtf8() when the rows are built, which the dash in one of them requires.
struct Workload {
    const char* symbol;
    const char* tintKey;
    const char* title;
    const char* detail;
};

// Each entry becomes one row of the explainer, in this order. The tint keys go straight to the
// theme, not through factTint(), so "amber" and "green" would not give the fixed colours here.
constexpr Workload kWorkloads[] = {
    {"sparkles", "neuralEngine", "On-Device AI",
     "Writing help, image generation, summaries — run on-device on the neural engine."},
    {"faceid", "cpu", "Biometric Auth & Vision",
     "Fingerprint and face matching, photo face & object recognition, text recognition, scene "
     "segmentation."},
    {"waveform", "network", "Voice & Audio",
     "Dictation, voice recognition, noise suppression, real-time translation."},
    {"camera.fill", "thermal", "Camera Pipelines",
     "Multi-frame fusion, HDR, subject tracking, background blur in video calls."},
    {"app.fill", "gpu", "Third-Party ML",
     "Any app built on an NPU-aware runtime can target the neural engine."},
};

// Tiles of at least kMinWidth points, as many to a row as fit, the rows as tall as their
// tallest tile.
class FactGrid final : public QWidget {
public:
    // The least width of the visible tile. The shadow margins are added on top in place().
    static constexpr int kMinWidth = 150;
    static constexpr int kSpacing = 14;

    // The vertical policy is fixed because the grid works out its own height from its width and no
    // layout should stretch it.
    explicit FactGrid(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // Only records the tile and makes it a child. Positions are given at the next resize, so the
    // tiles should be added before the grid is laid out, as buildFacts() does.
    void addTile(QWidget* tile) {
        tile->setParent(this);
        tiles_.append(tile);
    }
    // The preferred width is that of four tiles, 4 * (150 + 14) = 656. The height is the current
    // one, because resizeEvent() is what decides it.
    QSize sizeHint() const override { return QSize(4 * (kMinWidth + kSpacing), height()); }
    QSize minimumSizeHint() const override { return QSize(kMinWidth, height()); }

protected:
    // The height follows the width: the rows are placed and the grid takes their height.
    void resizeEvent(QResizeEvent*) override {
        const int needed = place(width(), true);
        // Setting the height causes another resize event. The needed height depends on the width
        // alone, so the second pass finds it equal and the chain ends there.
        if (needed != height())
            setFixedHeight(needed);
    }

private:
    // The tiles' shadow margins count as part of the spacing between them.
    int place(int width, bool apply) const {
        // Besides giving height 0, this protects the clamp below, whose upper bound would be 0 and
        // so less than its lower bound of 1.
        if (tiles_.isEmpty())
            return 0;
        const QMargins shadow = SoftTile::shadowMargins();
        // The shadows already separate the visible tiles, so only what they leave of the 14 is
        // added. Shadows wider than that give a gap of 0, not an overlap.
        const int gapX = std::max(0, kSpacing - shadow.left() - shadow.right());
        const int gapY = std::max(0, kSpacing - shadow.top() - shadow.bottom());
        const int minTile = kMinWidth + shadow.left() + shadow.right();
        // One gap is added to the width because n tiles need only n - 1 gaps. With shadows of 5 on
        // each side the gap is 4 and the least tile 160, so a width of 700 gives 704 / 164 = 4
        // columns. There are never more columns than tiles, so a few tiles spread over the whole
        // row.
        const int columns = std::clamp((width + gapX) / (minTile + gapX), 1, int(tiles_.size()));
        // The columns share what the gaps leave: in the same example (700 - 12) / 4 = 172. A grid
        // narrower than one tile still gets a single column of the least width, which then runs
        // past the edge.
        const int tileWidth = std::max(minTile, (width - gapX * (columns - 1)) / columns);
        int y = 0;
        for (int start = 0; start < tiles_.size(); start += columns) {
            int rowHeight = 0;
            // The row is measured in full before it is placed, since each tile gets the height of
            // the tallest. A widget whose height does not depend on its width reports no positive
            // value here and is measured by its size hint.
            for (int i = start; i < std::min<int>(start + columns, tiles_.size()); ++i)
                rowHeight = std::max(rowHeight, tiles_[i]->heightForWidth(tileWidth) > 0
                                                    ? tiles_[i]->heightForWidth(tileWidth)
                                                    : tiles_[i]->sizeHint().height());
            for (int i = start; i < std::min<int>(start + columns, tiles_.size()); ++i)
                if (apply)
                    tiles_[i]->setGeometry((i - start) * (tileWidth + gapX), y, tileWidth,
                                           rowHeight);
            y += rowHeight + gapY;
        }
        // Each row added a gap after itself, and the last one has nothing below it.
        return y - gapY;
    }

    QList<QWidget*> tiles_;
};

// Makes an empty tile and hands its layout back through the last parameter, which must not be
// null. Callers add their content to that layout and use the returned tile as the parent of their
// widgets.
QWidget* card(QWidget* parent, const QMargins& padding, int spacing, QVBoxLayout** stack) {
    auto* tile = new SoftTile(14, parent);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(padding);
    layout->setSpacing(spacing);
    *stack = layout;
    return tile;
}

}  // namespace

NeuralEngineDetailView::NeuralEngineDetailView(engine::DeviceInfoService& deviceInfo,
                                               theme::ThemeService& theme,
                                               engine::SystemMonitor* passes, QWidget* parent)
    : hw::PageBackground(parent), deviceInfo_(deviceInfo), theme_(theme) {
    setAccessibleName(QStringLiteral("Neural Engine"));
    facts_ = deviceInfo_.info();

    const ScreenPage page = buildScreenPage(this, QStringLiteral("Neural Engine"));
    content_ = new QWidget;
    stack_ = new QVBoxLayout(content_);
    // The cards' shadow margins already keep them apart.
    stack_->setContentsMargins(0, 0, 0, 8);
    stack_->setSpacing(0);
    setPageContent(page, content_);

    // A rebuild reuses figures already held, so a read is started here only when there are none.
    // Otherwise the next finished pass or return to the screen brings fresh ones.
    connect(&deviceInfo_, &engine::DeviceInfoService::infoChanged, this, [this] {
        facts_ = deviceInfo_.info();
        rebuild();
        // Facts that now name a neural processor: its figures are read at once.
        if (!live_ && onScreen_->isOnScreen())
            readLiveFigures();
    });
    // Colours come from the theme, so a theme change needs a repaint of the existing widgets and
    // no rebuild.
    auto repaint = [this] {
        for (QWidget* w : findChildren<QWidget*>())
            w->update();
    };
    connect(&theme_, &theme::ThemeService::activePresetIDChanged, this, repaint);
    connect(&theme_, &theme::ThemeService::customThemesChanged, this, repaint);

    onScreen_ = new OnScreenWatch(this);
    // Coming on screen starts a read at once instead of waiting for the next pass. Going off
    // screen clears the figures and rewrites the tiles without them, and does nothing if none had
    // arrived.
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, [this](bool onScreen) {
        if (onScreen) {
            readLiveFigures();
        } else if (live_) {
            live_.reset();
            refreshFactTexts();
        }
    });
    // The monitor is optional. Without it the figures are read when the page appears or when facts
    // arrive while none are held, but not at regular intervals.
    if (passes)
        connect(passes, &engine::SystemMonitor::passFinished, this, [this] {
            if (onScreen_->isOnScreen())
                readLiveFigures();
        });
    rebuild();
}

// Both conditions are needed: the flag alone could come with an empty processor list, and
// liveFigures() compares against the first entry.
bool NeuralEngineDetailView::readsLiveFigures() const {
    return facts_.hasNeuralEngine && !facts_.neuralProcessors.empty();
}

// Starts a read and returns without a result. The figures are fetched from the service inside the
// callback, where the page may no longer be on screen, so that is checked again there.
void NeuralEngineDetailView::readLiveFigures() {
    if (!readsLiveFigures())
        return;
    deviceInfo_.readNeuralLoads(this, [this] {
        // A read that returns after the page left the screen is not shown.
        if (!onScreen_->isOnScreen())
            return;
        live_ = deviceInfo_.neuralLoads();
        refreshFactTexts();
    });
}

// Tells two kinds of absence apart: null means that no reading is held, while an empty record
// means that a reading was made and the processor was not in it. A pointer to a match refers into
// live_, so it must not be kept beyond the next read or reset.
const engine::NeuralProcessorLoad* NeuralEngineDetailView::liveFigures() const {
    if (!live_ || facts_.neuralProcessors.empty())
        return nullptr;
    // Only the first processor's figures are shown. It is matched by node and not by position, so
    // the order of the readings does not matter.
    const QString& node = facts_.neuralProcessors.front().node;
    for (const engine::NeuralProcessorLoad& load : *live_)
        if (load.node == node)
            return &load;
    // Gone from the kernel's list: nothing of it is current.
    static const engine::NeuralProcessorLoad none;
    // The record is static so that its address stays valid after the return.
    return &none;
}

// Rewrites values and captions without touching the widgets, so a pass does not disturb the layout
// as a rebuild would. The lists are empty when the page shows the notice, and there is nothing to
// do then.
void NeuralEngineDetailView::refreshFactTexts() {
    if (factValues_.isEmpty())
        return;
    const QList<screens::NeuralFact> facts =
        screens::neuralFacts(facts_, ui::byteUnits(*this), locale_, liveFigures());
    // Tiles and facts are paired by index, which works because buildFacts() made the tiles from
    // the same call in the same order. The double bound covers a result of another length.
    for (qsizetype i = 0; i < facts.size() && i < factValues_.size(); ++i) {
        factValues_[i]->setText(facts[i].value);
        factCaptions_[i]->setText(facts[i].caption);
    }
}

// Follows the same steps as a change reported by the service, and those facts replace these when
// the service next reports a change.
void NeuralEngineDetailView::setFacts(const engine::DeviceInfo& facts) {
    facts_ = facts;
    rebuild();
    if (!live_ && onScreen_->isOnScreen())
        readLiveFigures();
}

// The headline and the fact texts are formatted with the locale, so they are built anew. Live
// figures already held are kept and appear in the new tiles.
void NeuralEngineDetailView::setLocale(const QLocale& locale) {
    locale_ = locale;
    rebuild();
}

// Clears the page and builds it again from facts_, locale_ and live_. Pointers to the earlier
// labels are invalid afterwards.
void NeuralEngineDetailView::rebuild() {
    while (QLayoutItem* item = stack_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The old card lives on until the event loop deletes it, so it is hidden at once to
            // keep it from showing together with its replacement.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These point to widgets now waiting to be deleted, so they are cleared before the builders
    // run. buildHeader() sets the headline only if there is a neural engine, and the lists are
    // filled by appending.
    headline_ = nullptr;
    factValues_.clear();
    factCaptions_.clear();
    workloadTitles_.clear();
    // Must be set before buildHeader(), which chooses between the figure and the notice by it. The
    // fact tiles depend on the same flag, so the two parts always agree.
    shownFace_ = facts_.hasNeuralEngine;
    stack_->addWidget(buildHeader(content_));
    if (shownFace_)
        stack_->addWidget(buildFacts(content_));
    stack_->addWidget(buildExplainer(content_));
    // Takes up the spare height so that the cards stay at the top of a tall window. The loop above
    // removes it again as an item without a widget.
    stack_->addStretch(1);
}

// Has two faces under one title row: a large figure with its unit and a summary, or a warning
// symbol with an explanation. On the second face headline_ stays null.
QWidget* NeuralEngineDetailView::buildHeader(QWidget* parent) {
    QVBoxLayout* stack = nullptr;
    QWidget* tile = card(parent, QMargins(18, 18, 18, 18), 14, &stack);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(symbolView(QStringLiteral("brain.head.profile"), 13,
                                   Tint::themed(QStringLiteral("neuralEngine")), &theme_,
                                   QSize(16, 16), tile));
    titleRow->addWidget(
        new TextLine(QStringLiteral("NEURAL ENGINE"), font::make(11, QFont::Bold, 0.6),
                     Tint::secondary(), &theme_, tile),
        1);
    if (shownFace_)
        titleRow->addWidget(new CapsuleText(
            QStringLiteral("On-device ML"), font::make(font::kCaption2, QFont::DemiBold),
            Tint::of(kGreen), 0.12, QMargins(8, 3, 8, 3), &theme_, tile));
    stack->addLayout(titleRow);

    if (shownFace_) {
        auto* headlineRow = new QHBoxLayout;
        headlineRow->setSpacing(6);
        headline_ = new TextLine(screens::neuralHeadlineValue(facts_, locale_),
                                 figureFont(font::make(56, QFont::Bold, 0, true)),
                                 Tint::themed(QStringLiteral("neuralEngine")), &theme_, tile);
        headline_->setHugging(true);
        headlineRow->addWidget(headline_, 0, Qt::AlignBottom);
        auto* unit = new TextLine(screens::neuralHeadlineUnit(facts_),
                                  font::make(font::kTitle2, QFont::Medium), Tint::secondary(),
                                  &theme_, tile);
        unit->setHugging(true);
        unit->setVisible(!unit->text().isEmpty());  // no unit beside "—"
        headlineRow->addWidget(unit, 0, Qt::AlignBottom);
        // Keeps the unit right beside the figure, with the spare width after both.
        headlineRow->addStretch(1);
        stack->addLayout(headlineRow);
        auto* summary =
            new TextLine(screens::neuralSummaryLine(facts_), font::make(font::kSubheadline),
                         Tint::secondary(), &theme_, tile);
        summary->setWrap(true);
        stack->addWidget(summary);
    } else {
        auto* notice = new QHBoxLayout;
        notice->setSpacing(14);
        notice->addWidget(symbolView(QStringLiteral("exclamationmark.triangle"), 32,
                                     Tint::secondary(0.55), &theme_, QSize(38, 38), tile));
        auto* words = new QVBoxLayout;
        words->setSpacing(4);
        words->addWidget(new TextLine(QStringLiteral("Not Available"),
                                      font::make(font::kTitle3, QFont::DemiBold), Tint::primary(),
                                      &theme_, tile));
        auto* detail = new TextLine(
            QStringLiteral("This computer doesn't have a neural engine that Velnor can read. ML "
                           "workloads will route to the CPU and GPU."),
            font::make(font::kCaption), Tint::secondary(), &theme_, tile);
        detail->setWrap(true);
        words->addWidget(detail);
        notice->addLayout(words, 1);
        stack->addLayout(notice);
    }
    return tile;
}

// Makes one tile per fact and records its value and caption labels, which refreshFactTexts() later
// updates by position. Figures already held are used from the start, so a rebuild does not blank
// them.
QWidget* NeuralEngineDetailView::buildFacts(QWidget* parent) {
    auto* grid = new FactGrid(parent);
    for (const screens::NeuralFact& fact :
         screens::neuralFacts(facts_, ui::byteUnits(*this), locale_, liveFigures())) {
        QVBoxLayout* stack = nullptr;
        // The tile is created as a child of the grid, but it is addTile() below that enters it in
        // the list the grid lays out.
        QWidget* tile = card(grid, QMargins(14, 14, 14, 14), 8, &stack);
        const Tint tint = factTint(fact.tintKey);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(6);
        titleRow->addWidget(symbolView(fact.symbol, 12, tint, &theme_, QSize(14, 14), tile));
        titleRow->addWidget(new TextLine(fact.label, font::make(12, QFont::Medium),
                                         Tint::secondary(), &theme_, tile),
                            1);
        stack->addLayout(titleRow);
        auto* value = new TextLine(fact.value, figureFont(font::make(22, QFont::Bold, 0, true)),
                                   tint, &theme_, tile);
        value->setMinimumScale(0.6);
        stack->addWidget(value);
        factValues_.append(value);
        auto* caption = new TextLine(fact.caption, font::make(font::kCaption2), Tint::tertiary(),
                                     &theme_, tile);
        caption->setWrap(true, 2, 2);
        stack->addWidget(caption);
        factCaptions_.append(caption);
        // Tiles in a row share the tallest one's height, and the stretch puts the surplus below
        // the caption so that titles and values stay level across the row.
        stack->addStretch(1);
        grid->addTile(tile);
    }
    return grid;
}

// Reads nothing from the facts, so it looks the same with or without a neural engine.
QWidget* NeuralEngineDetailView::buildExplainer(QWidget* parent) {
    QVBoxLayout* stack = nullptr;
    QWidget* tile = card(parent, QMargins(14, 14, 14, 14), 12, &stack);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* sparkles =
        symbolView(QStringLiteral("sparkles"), 13, Tint::primary(), &theme_, QSize(16, 16), tile);
    hw::fillWithBackgroundGradient(sparkles, &theme_);
    titleRow->addWidget(sparkles);
    titleRow->addWidget(
        new TextLine(QStringLiteral("What runs on the Neural Engine"),
                     font::make(font::kHeadline, QFont::DemiBold), Tint::primary(), &theme_, tile),
        1);
    stack->addLayout(titleRow);
    auto* intro = new TextLine(
        QStringLiteral("A neural engine is far more power-efficient than the CPU or GPU for "
                       "matrix-heavy ML inference. The system and many apps route work to it "
                       "whenever possible."),
        font::make(font::kSubheadline), Tint::secondary(), &theme_, tile);
    intro->setWrap(true);
    stack->addWidget(intro);

    auto* list = new QVBoxLayout;
    list->setSpacing(10);
    for (const Workload& w : kWorkloads) {
        const Tint tint = Tint::themed(QString::fromUtf8(w.tintKey));
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(
            new IconBadge(QString::fromUtf8(w.symbol), 32, -1, 14, tint, 0.16, &theme_, tile), 0,
            Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const QString title = QString::fromUtf8(w.title);
        texts->addWidget(new TextLine(title, font::make(font::kSubheadline, QFont::DemiBold),
                                      Tint::primary(), &theme_, tile));
        auto* detail = new TextLine(QString::fromUtf8(w.detail), font::make(font::kCaption),
                                    Tint::secondary(), &theme_, tile);
        detail->setWrap(true);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        list->addLayout(row);
        // Recorded as the rows are made, so workloadTitles() reports what was built rather than
        // what the table holds.
        workloadTitles_.append(title);
    }
    stack->addLayout(list);
    return tile;
}

// Empty while the page shows the notice, as there is no headline label then.
QString NeuralEngineDetailView::headlineText() const {
    return headline_ ? headline_->text() : QString();
}

// Gives the texts as the tiles show them, in tile order, so live figures count once they have been
// written. Without fact tiles the list is empty.
QStringList NeuralEngineDetailView::factValues() const {
    QStringList values;
    for (const TextLine* v : factValues_)
        values.append(v->text());
    return values;
}

QStringList NeuralEngineDetailView::factCaptions() const {
    QStringList captions;
    for (const TextLine* c : factCaptions_)
        captions.append(c->text());
    return captions;
}

QStringList NeuralEngineDetailView::workloadTitles() const {
    return workloadTitles_;
}

}  // namespace velnor::ui
