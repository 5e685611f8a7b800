/*
 * Builds the energy tile for one style: a watt figure with its power source, a grid of small
 * cells, or a list of ports. Each branch creates its widgets once and registers one refresh
 * callback that refills them from the hub. Processor and battery readings arrive separately, so
 * each text checks the read flag of its own source and shows a dash until then. The number of
 * widgets is fixed when the tile is built; a refresh hides the ones it has no data for and does
 * not create or delete any.
 */
#include "features/dashboard/view/tiles/ZoneContent.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>

#include "engine/SystemMonitor.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/Sparkline.h"
#include "kit/TileBuildingBlocks.h"
#include "theme/Formatters.h"
#include "zones/TileRules.h"

namespace velnor::ui {

using dashboard::TileStyleVariant;
using namespace tileblocks;
using theme::ColorPair;

namespace {

// The watt figure, its separate "W" and an optional note, on the figure's baseline.
struct Readout {
    TileText* number;
    TileText* unit;
    // Null when addReadout was given an empty note; a caller that passed a text may use it without
    // a check.
    TileText* note;
    // Kept so that a caller can append further texts on the same baseline, as the minimal style
    // does with the power source.
    BaselineRowLayout* row;
};
Readout addReadout(QBoxLayout* parent, double px, const QFont& unitFont, const QString& note) {
    auto* box = new QWidget;
    auto* row = new BaselineRowLayout(box);
    // Aggregate initialisation follows the declaration order of Readout: number, unit, note, row.
    // Reordering the fields would mix up the three texts without a compile error. The number
    // starts with a default colour, which the refresh callbacks replace.
    Readout r{text({}, sized(px, QFont::Bold), ColorPair()),
              text(QStringLiteral("W"), unitFont, secondaryLabelColor()),
              note.isEmpty() ? nullptr : text(note, cap2(), tertiary()), row};
    row->addText(r.number, 0);
    row->addText(r.unit, 3);
    if (r.note)
        row->addText(r.note, 3);
    parent->addWidget(box);
    return r;
}

// A label above a value on a rounded, half-strength background. Both texts are public because the
// tile's refresh callback fills them from outside.
class StatCellBox final : public QWidget {
public:
    StatCellBox() {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(8, 8, 8, 8);
        l->setSpacing(2);
        label = text({}, cap2(), secondaryLabelColor());
        value = text({}, caption(QFont::DemiBold), ColorPair());
        l->addWidget(label);
        l->addWidget(value);
    }
    TileText* label;
    TileText* value;

protected:
    // Qt paints a widget before its children, so the two texts appear on top of this background.
    // The colour is resolved at each paint instead of being stored.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, ColorPair(0xFFFFFFu, 0x161518u), 0.5));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
    }
};

// Separate from c.isRead(): the watt figure can be ready while the power source still shows a
// dash, or the other way round.
bool batteryRead(const ZoneContent& c) {
    return c.hub().isRead(engine::SystemMonitor::Record::battery);
}

// The estimate, "—" until the processor has been read.
QString wattText(const ZoneContent& c) {
    return c.isRead() ? tiles::wattNumber(c.hub().estimatedPowerWatts()) : tiles::kNotRead;
}

// Where the power comes from, "—" until the battery has been read.
QString sourceText(const ZoneContent& c) {
    return batteryRead(c) ? tiles::powerSourceLabel(c.hub().battery().state) : tiles::kNotRead;
}

}  // namespace

void buildEnergyTile(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    const QFont subheadline = tilefont::make(13, QFont::Medium);
    switch (style) {
        case TileStyleVariant::minimal: {
            // The figure, its unit and the power source, all on one baseline.
            auto r = addReadout(col, 36, tilefont::make(17), {});
            auto* source = text({}, tilefont::make(13), secondaryLabelColor());
            r.row->addText(source, 8);
            c->onRefresh([c, r, source] {
                // The numeric estimate is handed over even before the first read; wattText decides
                // whether the digits or the dash are shown.
                r.number->setFigure(c->hub().estimatedPowerWatts(), wattText(*c));
                r.number->setColor(c->status());
                source->setText(sourceText(*c));
            });
            break;
        }
        case TileStyleVariant::stats: {
            auto* grid = new QGridLayout;
            grid->setVerticalSpacing(10);
            col->addLayout(grid);
            std::vector<StatCellBox*> boxes;
            for (int i = 0; i < 6; ++i) {
                auto* box = new StatCellBox;
                // Fills the two columns row by row: box 3 goes to row 1, column 1, and box 5 to
                // row 2, column 1.
                grid->addWidget(box, i / 2, i % 2);
                boxes.push_back(box);
            }
            c->onRefresh([c, boxes] {
                // Both read flags are passed along because the cells mix processor and battery
                // values.
                const auto cells = tiles::energyStatCells(
                    c->hub().estimatedPowerWatts(), c->hub().battery(), c->hub().cpu(), c->status(),
                    c->colors(), c->isRead(), batteryRead(*c));
                for (size_t i = 0; i < boxes.size(); ++i) {
                    // With four cells, boxes 4 and 5 are hidden. Cells beyond the sixth would not
                    // be shown, as there is no box for them. The skip below also keeps cells[i]
                    // within range.
                    const bool shown = i < cells.size();
                    boxes[i]->setVisible(shown);
                    if (!shown)
                        continue;
                    boxes[i]->label->setText(cells[i].label);
                    boxes[i]->value->setText(cells[i].value);
                    boxes[i]->value->setColor(resolveTint(cells[i].tint));
                }
            });
            break;
        }
        case TileStyleVariant::ports: {
            auto r = addReadout(col, 28, subheadline, QStringLiteral("reported"));
            auto* capacity = text({}, cap2(), tertiary());
            col->addWidget(capacity);
            auto* message = text({}, cap2(), secondaryLabelColor());
            col->addWidget(message);
            auto* list = c->panel(col, 4);
            // The widgets of one port row. The box is kept as well, so that a row can be hidden as
            // a whole.
            struct Row {
                QWidget* box;
                ColorDot* dot;
                TileText* name;
                TileText* value;
            };
            std::vector<Row> rows;
            // Three rows are made in advance and reused for whichever ports the view lists at each
            // refresh.
            for (int i = 0; i < 3; ++i) {
                auto* box = c->panel(lay(list), 6, true);
                Row row{box, new ColorDot(4, ColorPair()),
                        text({}, cap2(QFont::Medium), primaryLabelColor()),
                        text({}, cap2(QFont::Normal, true), secondaryLabelColor())};
                lay(box)->addWidget(row.dot);
                lay(box)->addWidget(row.name);
                lay(box)->addStretch(1);
                // The stretch may shrink to nothing in a narrow tile; this fixed spacing does not,
                // so the name and the value stay apart.
                lay(box)->addSpacing(4);
                lay(box)->addWidget(row.value);
                rows.push_back(row);
            }
            auto* more = text({}, cap2(), tertiary());
            auto* unallocated = text({}, cap2(), tertiary());
            lay(list)->addWidget(more);
            lay(list)->addWidget(unallocated);
            c->onRefresh([c, r, capacity, message, list, rows, more, unallocated] {
                // The view carries finished texts, and an absent optional means that its line is
                // not to be shown.
                const auto view = tiles::portsView(c->hub().ports());
                const ColorPair s = c->status();
                r.number->setFigure(c->hub().ports().totalAllocatedWatts(), view.totalWatts);
                r.number->setColor(s);
                capacity->setVisible(view.capacityLine.has_value());
                // An absent line is also cleared, so no text from an earlier refresh remains in
                // the hidden label.
                capacity->setText(view.capacityLine.value_or(QString()));
                message->setVisible(view.message.has_value());
                message->setText(view.message.value_or(QString()));
                // The message and the list exclude each other. Rows and closing lines sit inside
                // the list, so they disappear with it whatever their own visibility is.
                list->setVisible(!view.message);
                for (size_t i = 0; i < rows.size(); ++i) {
                    const bool shown = i < view.rows.size();
                    rows[i].box->setVisible(shown);
                    if (!shown)
                        continue;
                    const auto& d = view.rows[i];
                    // A row can show a different port, or the same port in another state, at the
                    // next refresh. Dot, font and text colour are therefore set in both cases
                    // rather than only for allocated ports.
                    rows[i].dot->setColor(d.allocated ? s : secondary(0.5));
                    rows[i].name->setText(d.name);
                    rows[i].value->setText(d.valueText);
                    rows[i].value->setTextFont(d.allocated ? cap2(QFont::Normal, true)
                                                           : cap2(QFont::DemiBold));
                    rows[i].value->setColor(d.allocated ? secondaryLabelColor() : tertiary());
                }
                more->setVisible(view.moreLine.has_value());
                more->setText(view.moreLine.value_or(QString()));
                unallocated->setVisible(view.unallocatedLine.has_value());
                unallocated->setText(view.unallocatedLine.value_or(QString()));
            });
            break;
        }
        // Takes every style without a case of its own. The note text is not empty here, so r.note
        // is not null when the refresh switches it; the note disappears once the power is measured
        // rather than estimated.
        default: {
            auto* stack = vcol(col, 4);
            auto r = addReadout(stack, 28, subheadline, QStringLiteral("est."));
            auto* source = text({}, cap2(), secondaryLabelColor());
            stack->addWidget(source);
            auto* spark = addSpark(stack, 30, std::nullopt);
            c->onRefresh([c, r, source, spark] {
                const ColorPair s = c->status();
                r.number->setFigure(c->hub().estimatedPowerWatts(), wattText(*c));
                r.number->setColor(s);
                // No estimate is made before the first read.
                r.note->setVisible(c->isRead() && !c->hub().isPowerMeasured());
                source->setText(sourceText(*c));
                plot(spark, c->hub().batteryHistory().values(), s);
            });
        }
    }
}

}  // namespace velnor::ui
