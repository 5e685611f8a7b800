/*
 * Fills a ZoneContent with the network tile's widgets in the layout its style asks for. Each
 * branch creates its widgets once, mostly without text or colour, and hands onRefresh a closure
 * that writes the current figures from hub().network() into them. The closures keep plain pointers
 * to those widgets and ask again on each run whether the network has been read, so placeholders
 * give way to figures without a rebuild. The interface style finishes on its own; the other
 * layouts end with the shared connection line.
 */
#include "features/dashboard/view/tiles/ZoneContent.h"

#include <QBoxLayout>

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

// Asks for the network record itself, where ZoneContent::isRead asks for whichever zone the
// content was made for. The closures call it on each refresh and do not keep the answer, since it
// can change between two of them.
bool networkRead(const ZoneContent& c) {
    return c.hub().isRead(engine::SystemMonitor::Record::network);
}

// Lays out interface name, dot, connection word and offline mark once. The refresh only changes
// texts and visibility, with tiles::connectionLine deciding what is to be said from the figures
// and from whether they have been read.
void addConnectionLine(ZoneContent* c, QBoxLayout* parent) {
    auto* line = hrow(parent, 5);
    auto* name = text({}, tilefont::mono(tilefont::kCaption2), secondaryLabelColor());
    auto* dot = text(QStringLiteral("·"), cap2(), tertiary());
    auto* word = text({}, cap2(), secondaryLabelColor());
    auto* offline = text(QStringLiteral("· Offline"), cap2(), tiles::red());
    line->addWidget(name);
    line->addWidget(dot);
    line->addWidget(word);
    line->addWidget(offline);
    line->addStretch(1);
    c->onRefresh([c, name, dot, word, offline] {
        const auto l = tiles::connectionLine(c->hub().network(), networkRead(*c));
        // The name and the dot after it come and go together, so the line never starts with a lone
        // separator when there is no interface to name.
        name->setVisible(l.interfaceName.has_value());
        dot->setVisible(l.interfaceName.has_value());
        // Without a name the label keeps its former text; it has just been hidden, so the old name
        // does not show.
        if (l.interfaceName)
            name->setText(*l.interfaceName);
        word->setText(l.typeWord);
        offline->setVisible(l.offline);
    });
}

// The head of a direction's figure: its arrow and its name, on a row of its own.
struct DirectionHead {
    QHBoxLayout* row;
    SymbolView* arrow;
};
// Returns the row as well as the arrow, because the callers finish the row differently: bar puts
// its figure at the end, dual only a stretch, and minimal leaves it alone. The arrow starts with
// an empty colour and gets its real one from the caller's refresh.
DirectionHead addDirectionHead(QBoxLayout* parent, bool down, const QString& name,
                               const QFont& font) {
    auto* row = hrow(parent, 4);
    auto* arrow = new SymbolView(down ? QStringLiteral("arrow.down") : QStringLiteral("arrow.up"),
                                 11, ColorPair());
    row->addWidget(arrow);
    row->addWidget(text(name, font, secondaryLabelColor()));
    return {row, arrow};
}

}  // namespace

// The three helpers below are locals, so the refresh closures must capture them by value: the
// closures run long after this function has returned. Each helper holds nothing but the content
// pointer and reads the hub anew when called, so a copy never carries old figures.
void buildNetworkTile(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    // The rates read "—" until the network has been read.
    const auto rate = [c](bool down) {
        const auto& n = c->hub().network();
        // Checked ahead of formatting, so that a rate not yet measured is not written out as if it
        // were a real figure.
        if (!networkRead(*c))
            return tiles::kNotRead;
        return theme::formatRate(down ? n.downloadBytesPerSec : n.uploadBytesPerSec, byteUnits(*c));
    };
    // The number behind the text of rate(). setFigure is given both, so the two must pick the same
    // direction in the same way.
    const auto rateValue = [c](bool down) {
        const auto& n = c->hub().network();
        return down ? n.downloadBytesPerSec : n.uploadBytesPerSec;
    };
    // Download wears the tile's status colour and upload the palette's memory colour, which keeps
    // the directions apart. Status can change with the figures, so the colour is looked up at each
    // refresh.
    const auto directionColor = [c](bool down) { return down ? c->status() : c->colors().memory; };
    switch (style) {
        // This style names the connection and the interface in its own head, which is why it
        // returns instead of breaking: the line added after the switch would say the same again.
        case TileStyleVariant::interface: {
            auto* stack = vcol(col, 8);
            auto* top = hrow(stack, 8);
            auto* symbol = new SymbolView(QStringLiteral("wifi"), 20, ColorPair());
            top->addWidget(symbol);
            auto* names = vcol(top, 1);
            auto* word = text({}, sized(14, QFont::DemiBold, false), primaryLabelColor());
            auto* iface = text({}, tilefont::mono(tilefont::kCaption2), secondaryLabelColor());
            names->addWidget(word);
            names->addWidget(iface);
            top->addStretch(1);
            auto* dot = new ColorDot(8, ColorPair());
            top->addWidget(dot);
            auto* totals = vcol(stack, 3);
            // Holds the value labels in the order of the loop below, received first and sent
            // second. The refresh pairs them with its totals by position alone.
            std::vector<TileText*> sums;
            for (const char* l : {"Received", "Sent"}) {
                auto* r = hrow(totals, 6);
                r->addWidget(text(QString::fromLatin1(l), cap2(), secondaryLabelColor()));
                r->addStretch(1);
                auto* v = text({}, cap2(QFont::Medium, true), primaryLabelColor());
                r->addWidget(v);
                sums.push_back(v);
            }
            c->onRefresh([c, symbol, word, iface, dot, sums] {
                const auto& n = c->hub().network();
                const bool read = networkRead(*c);
                // Not read, the link is not known: the zone's own symbol in grey, no "offline".
                if (read)
                    symbol->set(tiles::connectionSymbol(n.connectionType), c->status());
                else
                    symbol->set(dashboard::zoneSymbolName(dashboard::DashboardZone::network),
                                secondaryLabelColor());
                word->setText(read ? tiles::connectionWord(n.connectionType) : tiles::kSampling);
                // Does not depend on the read flag: the dash also stands for a network that has
                // been read but has no primary interface.
                iface->setText(n.primaryInterface.value_or(tiles::kNotRead));
                // Hidden until the first read. The colour set next may then be the red of a
                // missing connection, which nobody has established yet.
                dot->setVisible(read);
                dot->setColor(n.isConnected ? c->colors().accent : tiles::red());
                // Same order as the "Received" and "Sent" labels: sums[0] takes the downloaded
                // bytes and sums[1] the uploaded ones. A new row needs an entry in both places.
                const uint64_t totals[] = {n.totalDownloadedBytes, n.totalUploadedBytes};
                for (size_t i = 0; i < sums.size(); ++i)
                    sums[i]->setText(read ? tiles::bytesText(totals[i], byteUnits(*c))
                                          : tiles::kNotRead);
            });
            return;
        }
        case TileStyleVariant::minimal: {
            auto* row = hrow(col, 20);
            // Download comes first. Each pass registers a closure of its own with its own copy of
            // the direction, so the two columns refresh independently.
            for (bool down : {true, false}) {
                auto* column = vcol(row, 3);
                auto* arrow =
                    addDirectionHead(column, down,
                                     down ? QStringLiteral("Down") : QStringLiteral("Up"), cap2())
                        .arrow;
                auto* value = text({}, sized(18, QFont::DemiBold), primaryLabelColor());
                column->addWidget(value);
                c->onRefresh([down, arrow, value, rate, rateValue, directionColor] {
                    arrow->setColor(directionColor(down));
                    value->setFigure(rateValue(down), rate(down));
                });
            }
            row->addStretch(1);
            break;
        }
        case TileStyleVariant::bar: {
            auto* rows = vcol(col, 10);
            for (bool down : {true, false}) {
                auto* r = vcol(rows, 4);
                const DirectionHead head = addDirectionHead(
                    r, down, down ? QStringLiteral("Download") : QStringLiteral("Upload"), cap2());
                auto* arrow = head.arrow;
                // The stretch goes in before the figure and so pushes it to the right end of the
                // row, with arrow and name staying at the left.
                head.row->addStretch(1);
                auto* value = text({}, caption(QFont::DemiBold, true), primaryLabelColor());
                head.row->addWidget(value);
                auto* bar = new LevelBar(0, ColorPair(), 8);
                r->addWidget(bar);
                c->onRefresh([c, down, arrow, value, bar, rate, rateValue, directionColor] {
                    const auto& n = c->hub().network();
                    const ColorPair color = directionColor(down);
                    arrow->setColor(color);
                    value->setFigure(rateValue(down), rate(down));
                    // Both directions are divided by the same scale, taken from the same figures,
                    // so the two bars can be compared with each other.
                    bar->setFraction((down ? n.downloadBytesPerSec : n.uploadBytesPerSec) /
                                     tiles::networkBarScale(n));
                    bar->setColor(color);
                });
            }
            break;
        }
        default: {  // dual and every style the network does not offer
            auto* row = hrow(col, 16);
            for (bool down : {true, false}) {
                // Only the second pass adds a divider, which places it between the two columns and
                // not at an outer edge.
                if (!down) {
                    row->addWidget(new TileDivider(Qt::Vertical));
                }
                auto* column = vcol(row, 4);
                const DirectionHead head = addDirectionHead(
                    column, down, down ? QStringLiteral("Download") : QStringLiteral("Upload"),
                    cap2(QFont::Medium));
                auto* arrow = head.arrow;
                head.row->addStretch(1);
                auto* value = text({}, sized(20, QFont::DemiBold), primaryLabelColor());
                column->addWidget(value);
                auto* spark = addSpark(column, 36, std::nullopt);
                c->onRefresh([c, down, arrow, value, spark, rate, rateValue, directionColor] {
                    const ColorPair color = directionColor(down);
                    arrow->setColor(color);
                    value->setFigure(rateValue(down), rate(down));
                    // Each direction has its own history, and the whole of it is plotted again at
                    // every refresh, in the colour its arrow has just been given.
                    const auto& h = down ? c->hub().downloadHistory() : c->hub().uploadHistory();
                    plot(spark, h.values(), color);
                });
            }
        }
    }
    // Reached by minimal, bar and the default layout. It is added to the column last and so stands
    // below the figures.
    addConnectionLine(c, col);
}

}  // namespace velnor::ui
