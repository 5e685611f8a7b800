/*
 * Builds the live content of dashboard tiles: widgets are laid out once per zone and style, and
 * afterwards new readings are pushed into them. makeZoneTileContent settles the style, creates a
 * ZoneContent and passes it to a build function, which fills its column and registers closures
 * with onRefresh. ZoneContent::refresh runs those closures in order; they read the shared
 * SystemMonitor, convert readings through the tiles helpers and set the captured widgets. The
 * processes zone has its own class, whose rows are rebuilt when their number changes. Value
 * widgets start out empty or at zero, so they need a refresh with a monitor present.
 */
#include "dashboard/tiles/ZoneTiles.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "dashboard/TileBuildingBlocks.h"
#include "dashboard/ZoneStatus.h"
#include "dashboard/tiles/TileRules.h"
#include "engine/DeviceInfoService.h"
#include "engine/SystemMonitor.h"
#include "platform/ProcessorCount.h"
#include "platform/gui/Symbols.h"
#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"
#include "theme/components/KitColors.h"
#include "theme/components/MemorySegmentBar.h"
#include "theme/components/MeterRing.h"
#include "theme/components/MiniBar.h"
#include "theme/components/OnScreen.h"
#include "theme/components/Sparkline.h"

namespace velnor::ui {

using dashboard::DashboardZone;
using dashboard::TileStyleVariant;
using engine::BatteryState;
using theme::ColorPair;
using theme::formatPercent;

namespace {

// ---- Small pieces ----

ColorPair scaled(const ColorPair& c, double opacity) {
    // The opacity multiplies the alpha that is already there, so a translucent colour stays
    // translucent and repeated scaling compounds. An alpha of 0.5 scaled by 0.6 becomes 0.3, in
    // both the light and the dark member.
    return ColorPair(c.light.withAlpha(c.light.alpha * opacity),
                     c.dark.withAlpha(c.dark.alpha * opacity));
}
ColorPair primary(double opacity = 1) {
    return scaled(primaryLabelColor(), opacity);
}
ColorPair secondary(double opacity = 1) {
    return scaled(secondaryLabelColor(), opacity);
}
// Tertiary is derived from the secondary label colour at 0.6 of its alpha. A change to that colour
// therefore carries over to all the tertiary texts here.
ColorPair tertiary() {
    return scaled(secondaryLabelColor(), 0.6);
}

// Turns the tint that a tiles helper returned into a drawable colour. The three label roles are
// looked up here and ignore t.color; only the fixed role uses it. Opacity applies to each role,
// and for tertiary it comes on top of the built-in 0.6, so an opacity of 0.5 leaves 0.3 of the
// secondary alpha.
ColorPair resolveTint(const tiles::Tint& t) {
    switch (t.role) {
        case tiles::Tint::Role::primary:
            return primary(t.opacity);
        case tiles::Tint::Role::secondary:
            return secondary(t.opacity);
        case tiles::Tint::Role::tertiary:
            return scaled(tertiary(), t.opacity);
        case tiles::Tint::Role::fixed:
            // Leaves the switch so that the return below can use the tint's own colour.
            break;
    }
    return scaled(t.color, t.opacity);
}

QFont cap2(QFont::Weight w = QFont::Normal, bool mono = false) {
    return tilefont::make(tilefont::kCaption2, w, mono);
}
QFont caption(QFont::Weight w = QFont::Normal, bool mono = false) {
    return tilefont::make(tilefont::kCaption, w, mono);
}
QFont sized(double px, QFont::Weight w, bool mono = true) {
    return tilefont::make(px, w, mono);
}
// The section heading font: small and bold, with 0.6 pixels of extra letter spacing. The spacing
// type is absolute, so the gap would not grow along with a larger font size.
QFont heading() {
    QFont f = tilefont::make(9.5, QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return f;
}

// The widget is created without a parent. It gets one when a layout that belongs to a widget takes
// it in, so the caller has to add the result to a layout or own it in some other way.
TileText* text(const QString& s, const QFont& f, const ColorPair& c) {
    return new TileText(s, f, c);
}

// Adds a nested row with zero margins to the parent layout. The explicit zeros and spacing keep
// style defaults out of the tile metrics. The parent layout owns the row once it has been added.
QHBoxLayout* hrow(QBoxLayout* parent, int spacing = 6) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    parent->addLayout(row);
    return row;
}
QVBoxLayout* vcol(QBoxLayout* parent, int spacing, Qt::Alignment align = {}) {
    auto* col = new QVBoxLayout;
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    if (align)
        parent->addLayout(col);
    else
        parent->addLayout(col);
    return col;
}

// The history buffers hand out std::vector while Sparkline::setValues is given a QList, so the
// values are copied on each refresh.
QList<double> toList(const std::vector<double>& v) {
    return QList<double>(v.begin(), v.end());
}

// A symbol in a colour.
class SymbolView final : public QWidget {
public:
    // The size is fixed at the symbol size rounded up, so 11.5 would give a widget of 12 by 12. A
    // later set() changes the name and colour but not the size.
    SymbolView(const QString& name, double px, const ColorPair& color, QWidget* parent = nullptr)
        : QWidget(parent), name_(name), color_(color) {
        setFixedSize(int(std::ceil(px)), int(std::ceil(px)));
        // Mouse events pass through to the widget behind. ViewAllLink depends on this for its
        // chevron: a click on the symbol has to reach the link itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void set(const QString& name, const ColorPair& color) {
        // Refresh closures call this every time, usually with unchanged values. Returning early
        // avoids a repaint when nothing differs.
        if (name == name_ && color == color_)
            return;
        name_ = name;
        color_ = color;
        update();
    }
    void setColor(const ColorPair& color) { set(name_, color); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved while painting, not when it is set, because color_ holds both the
        // light and the dark variant.
        platform::Symbols::paint(p, QRectF(rect()), name_, resolveColor(color_));
    }

private:
    QString name_;
    ColorPair color_;
};

// The thermal word in a capsule of the thermal colour at 0.12.
class ThermalBadge final : public QWidget {
public:
    // With a fixed policy in both directions the layout uses sizeHint exactly, so the capsule hugs
    // its word and is not stretched across the column.
    ThermalBadge() { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }
    void set(const QString& word, const ColorPair& color) {
        if (word == word_ && color == color_)
            return;
        word_ = word;
        color_ = color;
        // The width depends on the word, so the layout must be told to ask for sizeHint again.
        // With update() alone a longer word would be drawn in the old, narrower capsule.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        // Measured with the same font that paintEvent draws with; the two must stay the same or
        // the word will not fit. The extra 14 and 4 pixels are shared by both sides because the
        // text is centred: 7 left and right, 2 above and below.
        const QFontMetricsF fm(cap2(QFont::Medium));
        return QSize(int(std::ceil(fm.horizontalAdvance(word_) + 14)),
                     int(std::ceil(fm.height() + 4)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(color_, 0.12));
        // A corner radius of half the height gives the plate fully round ends.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(cap2(QFont::Medium));
        p.setPen(resolveColor(color_));
        p.drawText(r, Qt::AlignCenter, word_);
    }

private:
    QString word_;
    ColorPair color_;
};

// A cell on a faint rounded plate (load averages, graphics workload).
class CellBox final : public QWidget {
public:
    CellBox() {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 6, 0, 6);
        layout_->setSpacing(3);
        layout_->setAlignment(Qt::AlignHCenter);
    }
    // Hides QWidget::layout() and returns the concrete type, so callers can add widgets with a
    // stretch and an alignment without a cast. It works only through a CellBox pointer; through a
    // QWidget pointer the base function is called.
    QVBoxLayout* layout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(primaryLabelColor(), 0.035));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QVBoxLayout* layout_;
};

// The per-core grid: as many columns of at least 48 points as fit, 6 apart.
class CoreGrid final : public QWidget {
public:
    // The cell height adds up to 54: a label of 9, a gap of 3, a bar of 28, a gap of 3 and a value
    // of 11. paintEvent places its pieces at fixed offsets inside that height, so the two must be
    // changed together.
    static constexpr double kMinColumn = 48, kSpacing = 6, kCellHeight = 9 + 3 + 28 + 3 + 11;
    CoreGrid() {
        QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The number of rows depends on the width that is granted, so the layout has to ask
        // heightForWidth instead of relying on one preferred height.
        sp.setHeightForWidth(true);
        setSizePolicy(sp);
    }
    void set(const std::vector<double>& loads, const ColorPair& status) {
        // Only the number of cores affects the height. Comparing the sizes before loads_ is
        // overwritten keeps an ordinary refresh down to a repaint, without a new layout pass.
        const bool relayout = loads.size() != loads_.size();
        loads_ = loads;
        status_ = status;
        if (relayout)
            updateGeometry();
        update();
    }
    static int columns(double width) {
        // n columns need n * 48 + (n - 1) * 6 = 54n - 6 pixels, so n is the whole part of (width +
        // 6) / 54. A width of 220 gives 226 / 54 = 4.18, so 4 columns. Widths below 48 would give
        // 0; the lower bound of 1 keeps the divisions in heightForWidth and paintEvent valid.
        return std::max(1, int(std::floor((width + kSpacing) / (kMinColumn + kSpacing))));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override {
        const int cols = columns(w);
        // Division rounded up: 10 loads in 4 columns give (10 + 3) / 4 = 3 rows, hence a height of
        // 3 * 54 + 2 * 6 = 174. With no loads the result is 0 rows, which is handled separately
        // below because the gap term would otherwise be negative.
        const int rows = int((loads_.size() + size_t(cols) - 1) / size_t(cols));
        return rows == 0 ? 0 : int(rows * kCellHeight + (rows - 1) * kSpacing);
    }
    QSize sizeHint() const override { return QSize(220, heightForWidth(220)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int cols = columns(width());
        // What is left after the gaps is shared equally, so cells are usually wider than the
        // minimum. At a width of 220 with 4 columns that is (220 - 18) / 4 = 50.5.
        const double cellW = (width() - (cols - 1) * kSpacing) / cols;
        const QFont labelFont = tilefont::make(9, QFont::Medium);
        const QFont valueFont = tilefont::make(8.5, QFont::DemiBold, true);
        for (size_t i = 0; i < loads_.size(); ++i) {
            const double c = loads_[i];
            // Cells fill row by row. With 4 columns, index 5 lands in row 1, column 1, which at a
            // width of 220 is x = 56.5 and y = 60. This must use the same columns() as
            // heightForWidth, or the last rows would fall outside the widget.
            const int row = int(i) / cols, col = int(i) % cols;
            const double x = col * (cellW + kSpacing), y = row * (kCellHeight + kSpacing);
            const ColorPair cellColor = tiles::coreCellColor(c, status_);
            p.setFont(labelFont);
            p.setPen(resolveColor(secondaryLabelColor()));
            p.drawText(QRectF(x, y, cellW, 10), Qt::AlignCenter,
                       tiles::coreCellLabel(qsizetype(i)));
            // The bar is 18 wide and centred in its cell. The min matters only when the widget
            // itself is narrower than 18, where the single column takes the whole width.
            const double barW = std::min(cellW, 18.0);
            const QRectF track(x + (cellW - barW) / 2, y + 12, barW, 28);
            p.setPen(Qt::NoPen);
            p.setBrush(resolveColor(primaryLabelColor(), 0.06));
            p.drawRoundedRect(track, 3, 3);
            const double h = tiles::coreBarHeight(c);
            p.setBrush(resolveColor(cellColor, 0.85));
            // The bar grows upwards from the foot of the track, so its top is the bottom minus the
            // height. QRectF::bottom() is exactly top plus height, unlike the integer QRect, so no
            // correction by one is needed. A height of 14 fills the lower half of the 28 pixel
            // track.
            p.drawRoundedRect(QRectF(track.left(), track.bottom() - h, barW, h), 3, 3);
            p.setFont(valueFont);
            p.setPen(resolveColor(cellColor));
            p.drawText(QRectF(x, y + 43, cellW, 11), Qt::AlignCenter, formatPercent(c, 0));
        }
    }

private:
    std::vector<double> loads_;
    ColorPair status_;
};

// ---- The content ----

class ZoneContent final : public TileContent {
public:
    ZoneContent(DashboardZone zone, CardGeometry geometry, const TileEnvironment& env)
        : TileContent(env), zone_(zone), geometry_(geometry) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(10);
    }

    // Runs the closures in the order in which the builder registered them. They reach the monitor
    // through hub(), which dereferences it unchecked, so this test is what lets a tile without a
    // monitor exist. Such a tile keeps its initial texts and colours.
    void refresh() override {
        if (!environment().monitor)
            return;
        for (const auto& u : updates_)
            u();
    }
    CardGeometry geometry() const override { return geometry_; }
    // The colour is worked out anew on each call, so it follows the current reading and not the
    // last refresh. There is none when the builder set no band or when the monitor is absent.
    std::optional<ColorPair> bandColor() const override {
        if (band_ && environment().monitor)
            return band_();
        return std::nullopt;
    }

    // Needs a non-null monitor. Call it only from update and band closures, which run behind the
    // checks in refresh() and bandColor(), and not while a builder is still laying out widgets.
    const engine::SystemMonitor& hub() const { return *environment().monitor; }
    // The zone's level is evaluated from the monitor at each call and then mapped to a colour of
    // the theme, or of the tide palette if the environment has no theme. Closures that need the
    // colour more than once keep it in a local variable.
    ColorPair status() const {
        const int level = dashboard::zoneStatus(zone_, hub()).level;
        if (environment().theme)
            return dashboard::statusColor(level, zone_, *environment().theme);
        return dashboard::statusColor(level, zone_, theme::ThemePalette::tide());
    }
    // Tries the theme of the environment first, then the global theme service, then the built-in
    // tide colours. It returns a value, so a closure that calls it on each refresh picks up a
    // changed theme.
    tiles::TileColors colors() const {
        if (environment().theme)
            return tiles::TileColors::from(*environment().theme);
        if (themeService())
            return tiles::TileColors::from(*themeService());
        return tiles::TileColors::tide();
    }

    QVBoxLayout* column() const { return column_; }
    // The closures are stored in this object and capture it as a raw pointer, which is sound
    // because they cannot outlive it. Whatever else they capture must be held by value: the
    // builder's locals are gone by the time a refresh runs.
    void onRefresh(std::function<void()> update) { updates_.push_back(std::move(update)); }
    void setBand(std::function<ColorPair()> band) { band_ = std::move(band); }
    // Content of one of several alternatives (shown or hidden together at refresh).
    QWidget* panel(QBoxLayout* parent, int spacing, bool horizontal = false) {
        // The plain widget exists so that a whole group can be shown or hidden with one setVisible
        // call, which a layout alone does not offer. lay() gives access to its box layout for
        // filling it.
        auto* w = new QWidget;
        QBoxLayout* l = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(w))
                                   : static_cast<QBoxLayout*>(new QVBoxLayout(w));
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(spacing);
        parent->addWidget(w);
        return w;
    }

private:
    DashboardZone zone_;
    CardGeometry geometry_;
    QVBoxLayout* column_;
    std::vector<std::function<void()>> updates_;
    std::function<ColorPair()> band_;
};

// The cast is unchecked, so the widget must have a box layout, as those made by panel() do. For a
// widget without a layout the result is null.
QBoxLayout* lay(QWidget* w) {
    return static_cast<QBoxLayout*>(w->layout());
}

// A big percentage with a caption under it.
struct BigValue {
    TileText* value;
    TileText* label;
};
// The caption is final, while the percentage starts empty and is filled by the caller's refresh
// closure through the returned pointer. Both widgets share one alignment, so they line up along
// the same edge or centre.
BigValue addBigValue(QBoxLayout* parent, double px, QFont::Weight weight, const QString& label,
                     Qt::Alignment align) {
    BigValue b{text({}, sized(px, weight), primaryLabelColor()),
               text(label, cap2(), secondaryLabelColor())};
    parent->addWidget(b.value, 0, align);
    parent->addWidget(b.label, 0, align);
    return b;
}

// A label-and-percent line over a level bar.
struct BarRow {
    LabelPercentLine line;
    LevelBar* bar;
    QWidget* box;
};
// The text line and the bar sit in a widget of their own. The graphics tile uses that box to hide
// a row completely when its figure is missing.
BarRow addBarRow(QBoxLayout* parent, const QString& label, double height) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    col->addLayout(row);
    // The braces evaluate the members from left to right, so the line is added to the row first.
    // The bar is created here but joins the column only on the next line, which puts it
    // underneath.
    BarRow r{addLabelPercentLine(row, label, 0), new LevelBar(0, ColorPair(), height), box};
    col->addWidget(r.bar);
    parent->addWidget(box);
    return r;
}

// Callers pass a range of 0 to 1 for utilisation histories, which are fractions. The network rates
// and the energy chart have no natural upper limit and pass no range.
Sparkline* addSpark(QBoxLayout* parent, int height, std::optional<ValueRange> range) {
    auto* s = new Sparkline({}, ColorPair(), range);
    s->setFixedHeight(height);
    parent->addWidget(s);
    return s;
}

// ---- Processor ----

void buildCpu(ZoneContent* c, TileStyleVariant style) {
    // Fills the column for one processor style. The shared badge lambda registers its own update,
    // so each style's closure deals only with the widgets that style adds.
    auto* col = c->column();
    // Capturing by reference is fine for this lambda because it is called only while buildCpu
    // runs. The closure it registers lives on with the tile and therefore captures c and badge by
    // value.
    auto addBadge = [&](QBoxLayout* parent, int topInset) {
        auto* badge = new ThermalBadge;
        // A layout's margins are the simplest way to get space above one widget, so a wrapper is
        // made only for a non-zero inset. Left alignment keeps the capsule from taking up the full
        // width.
        if (topInset) {
            auto* box = new QVBoxLayout;
            box->setContentsMargins(0, topInset, 0, 0);
            box->addWidget(badge, 0, Qt::AlignLeft);
            parent->addLayout(box);
        } else {
            parent->addWidget(badge, 0, Qt::AlignLeft);
        }
        c->onRefresh([c, badge] {
            const auto t = c->hub().cpu().thermalState;
            badge->set(tiles::thermalWord(t), tiles::thermalColor(t, c->colors()));
        });
    };
    // Shared by three styles. It is copied into their closures, so it holds only the content
    // pointer.
    auto busyText = [c] { return formatPercent(c->hub().cpu().busyFraction(), 0); };

    switch (style) {
        case TileStyleVariant::bar: {
            auto* rows = vcol(col, 8);
            std::vector<BarRow> bars;
            for (const char* l : {"User", "System", "Idle"})
                bars.push_back(addBarRow(rows, QString::fromLatin1(l), 7));
            addBadge(col, 2);
            auto* spark = addSpark(col, 32, ValueRange{0, 1});
            c->onRefresh([c, bars, spark] {
                const ColorPair s = c->status();
                // Entries are matched to the rows by index. cpuBarRows must therefore return at
                // least three, in the order User, System, Idle that the labels were created in;
                // nothing here checks the length.
                const auto data = tiles::cpuBarRows(c->hub().cpu(), s);
                for (size_t i = 0; i < bars.size(); ++i) {
                    // Captured objects are const inside the lambda, so the line is copied into a
                    // local before its setter is called. The bar is a pointer and can be changed
                    // directly.
                    auto line = bars[i].line;
                    line.setFraction(data[i].value);
                    bars[i].bar->setFraction(data[i].value);
                    bars[i].bar->setColor(resolveTint(data[i].tint));
                }
                spark->setValues(toList(c->hub().cpuHistory().values()));
                spark->setColor(s);
            });
            break;
        }
        case TileStyleVariant::spark: {
            auto* spark = new Sparkline({}, ColorPair(), ValueRange{0, 1});
            spark->setMinimumHeight(60);
            // The layout is installed on the chart itself, so the figure lies over the curve in
            // the top right corner and the chart keeps its full area. The stretch below the figure
            // holds it at the top.
            auto* over = new QVBoxLayout(spark);
            over->setContentsMargins(4, 4, 4, 4);
            over->setSpacing(2);
            auto big = addBigValue(over, 28, QFont::Bold, QStringLiteral("CPU"), Qt::AlignRight);
            over->addStretch(1);
            col->addWidget(spark, 1);
            addBadge(col, 0);
            // The chart takes whatever height the card is given.
            c->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
            c->onRefresh([c, spark, big, busyText] {
                big.value->setText(busyText());
                spark->setValues(toList(c->hub().cpuHistory().values()));
                spark->setColor(c->status());
            });
            break;
        }
        case TileStyleVariant::minimal: {
            auto* stack = vcol(col, 6);
            auto* value = text({}, sized(38, QFont::Bold), ColorPair());
            stack->addWidget(value);
            addBadge(stack, 0);
            c->onRefresh([c, value, busyText] {
                value->setText(busyText());
                value->setColor(c->status());
            });
            break;
        }
        case TileStyleVariant::cores: {
            auto* header = hrow(col);
            header->addWidget(
                text(QStringLiteral("PER-CORE LOAD"), heading(), secondaryLabelColor()));
            header->addStretch(1);
            auto* count = text({}, cap2(), tertiary());
            header->addWidget(count);
            auto* none = text(tiles::kPerCoreUnavailable, cap2(), secondaryLabelColor());
            col->addWidget(none);
            auto* grid = new CoreGrid;
            col->addWidget(grid);
            c->onRefresh([c, count, none, grid] {
                // An empty list means that there are no per-core readings. The note and the grid
                // then swap places, so exactly one of them is visible.
                const auto& cores = c->hub().cpu().perCore;
                count->setText(tiles::coresText(qsizetype(cores.size())));
                none->setVisible(cores.empty());
                grid->setVisible(!cores.empty());
                grid->set(cores, c->status());
            });
            break;
        }
        case TileStyleVariant::load: {
            auto* header = hrow(col);
            header->addWidget(
                text(QStringLiteral("LOAD AVERAGE"), heading(), secondaryLabelColor()));
            header->addStretch(1);
            auto* count = text({}, cap2(QFont::Normal, true), tertiary());
            header->addWidget(count);
            auto* cells = hrow(col, 8);
            // The closure reaches the value texts through this list, whose order 1m, 5m, 15m has
            // to match the loads array that it builds.
            std::vector<TileText*> values;
            for (const char* l : {"1m", "5m", "15m"}) {
                auto* box = new CellBox;
                box->layout()->addWidget(
                    text(QString::fromLatin1(l), cap2(), secondaryLabelColor()), 0,
                    Qt::AlignHCenter);
                auto* v = text({}, sized(18, QFont::DemiBold), ColorPair());
                box->layout()->addWidget(v, 0, Qt::AlignHCenter);
                cells->addWidget(box, 1);
                values.push_back(v);
            }
            c->onRefresh([c, count, values] {
                const auto& cpu = c->hub().cpu();
                // This count is both shown in the header and passed to the colour rule, because a
                // load average has to be judged against the number of cores: a load of 8 means
                // something else on 4 cores than on 16.
                const qsizetype n = tiles::loadCoreCount(cpu);
                count->setText(tiles::coresText(n));
                const double loads[] = {cpu.loadAverage.oneMinute, cpu.loadAverage.fiveMinute,
                                        cpu.loadAverage.fifteenMinute};
                const ColorPair s = c->status();
                for (size_t i = 0; i < 3; ++i) {
                    values[i]->setText(tiles::fixed(loads[i], 2));
                    // Each cell is coloured separately, so a high one-minute load can stand out
                    // while the fifteen-minute value keeps another colour.
                    values[i]->setColor(tiles::loadAverageColor(loads[i], n, s));
                }
            });
            break;
        }
        default: {  // ring and every style the processor does not offer
            auto* row = hrow(col, 14);
            auto* ring = new CPURing(0, 0, ColorPair(), 11);
            ring->setFixedSize(88, 88);
            // The layout belongs to the ring widget, which places the figure inside the circle.
            // The stretches above and below centre it vertically.
            auto* centre = new QVBoxLayout(ring);
            centre->setSpacing(1);
            centre->addStretch(1);
            auto big = addBigValue(centre, 18, QFont::DemiBold, QStringLiteral("in use"),
                                   Qt::AlignHCenter);
            centre->addStretch(1);
            row->addWidget(ring);
            auto* legendCol = vcol(row, 5);
            std::vector<LegendRow> legend;
            const QStringList labels = {QStringLiteral("User"), QStringLiteral("System"),
                                        QStringLiteral("Idle")};
            // One width is computed for all the labels, so the figures to the right of them start
            // in the same column.
            const int labelWidth = legendLabelWidth(labels, 40);
            for (const QString& l : labels) {
                auto* r = hrow(legendCol, 5);
                legend.push_back(addLegendRow(r, ColorPair(), l, labelWidth, 0));
            }
            addBadge(legendCol, 2);
            row->addStretch(1);
            auto* spark = addSpark(col, 30, ValueRange{0, 1});
            c->onRefresh([c, ring, big, legend, spark, busyText] {
                const auto& cpu = c->hub().cpu();
                const ColorPair s = c->status();
                // The ring is given user and system separately, while the figure in its centre
                // shows the combined busy fraction.
                ring->setUsage(cpu.user, cpu.system);
                ring->setColor(s);
                big.value->setText(busyText());
                // Matched by position to the User, System and Idle rows built above, so the
                // helper's order must not change on its own.
                const auto rows = tiles::cpuLegendRows(cpu, s);
                for (size_t i = 0; i < legend.size(); ++i) {
                    auto l = legend[i];
                    l.setFraction(rows[i].value);
                    l.setColor(resolveTint(rows[i].tint));
                }
                spark->setValues(toList(c->hub().cpuHistory().values()));
                spark->setColor(s);
            });
        }
    }
}

// ---- Thermal ----

void buildThermal(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    // The band uses the same thermal colour as the badge and the ring. It is registered before the
    // style is chosen, so each thermal style has one.
    c->setBand([c] { return tiles::thermalColor(c->hub().cpu().thermalState, c->colors()); });
    auto addBadge = [c](QBoxLayout* parent) {
        auto* badge = new ThermalBadge;
        parent->addWidget(badge, 0, Qt::AlignLeft);
        c->onRefresh([c, badge] {
            const auto t = c->hub().cpu().thermalState;
            badge->set(tiles::thermalWord(t), tiles::thermalColor(t, c->colors()));
        });
    };
    if (style == TileStyleVariant::state || style == TileStyleVariant::minimal) {
        auto* stack = vcol(col, 6);
        addBadge(stack);
        const bool state = style == TileStyleVariant::state;
        auto* one = text({}, state ? caption(QFont::Normal, true) : cap2(QFont::Normal, true),
                         secondaryLabelColor());
        stack->addWidget(one);
        // Stays null for the minimal style. The closure uses that as its switch: with a second
        // line it writes the 1m and 5m texts, without it a single short text.
        TileText* five = nullptr;
        if (state) {
            five = text({}, caption(QFont::Normal, true), secondaryLabelColor());
            stack->addWidget(five);
        }
        c->onRefresh([c, one, five] {
            const auto& load = c->hub().cpu().loadAverage;
            if (five) {
                one->setText(tiles::thermalStateLoadText(QStringLiteral("1m"), load.oneMinute));
                five->setText(tiles::thermalStateLoadText(QStringLiteral("5m"), load.fiveMinute));
            } else {
                one->setText(tiles::thermalMinimalLoadText(load.oneMinute));
            }
        });
        return;
    }
    auto* row = hrow(col, 10);
    // The icon is handed to the ring's constructor and not added to a layout here. The closure
    // keeps its own pointer so that it can recolour the icon together with the ring.
    auto* icon = new SymbolView(QStringLiteral("thermometer.medium"), 12, ColorPair());
    auto* ring = new MeterRing(0.2, 9, ColorPair(), icon);
    ring->setFixedSize(56, 56);
    row->addWidget(ring);
    auto* lines = vcol(row, 3);
    auto* word = text({}, sized(14, QFont::DemiBold, false), ColorPair());
    auto* load = text({}, cap2(QFont::Normal, true), secondaryLabelColor());
    auto* cores = text({}, cap2(), secondaryLabelColor());
    lines->addWidget(word);
    lines->addWidget(load);
    lines->addWidget(cores);
    row->addStretch(1);
    c->onRefresh([c, icon, ring, word, load, cores] {
        const auto& cpu = c->hub().cpu();
        const ColorPair color = tiles::thermalColor(cpu.thermalState, c->colors());
        // The thermal state is a step and not a measured quantity, so a helper assigns it a ring
        // fraction. The 0.2 given to the constructor is only a starting value until the first
        // refresh.
        ring->setValue(tiles::thermalRingFraction(cpu.thermalState));
        ring->setColor(color);
        icon->setColor(color);
        word->setText(tiles::thermalWord(cpu.thermalState));
        word->setColor(color);
        load->setText(tiles::thermalRingLoadText(cpu.loadAverage.oneMinute));
        cores->setText(tiles::coresText(qsizetype(cpu.perCore.size())));
    });
}

// ---- Graphics ----

void buildGpu(ZoneContent* c, TileStyleVariant style) {
    // Apart from workload, each style has two alternatives: a panel with the device name for when
    // there is no utilisation figure, and the body with the actual style. Both are built up front
    // and switched at refresh, so a figure that comes or goes needs no rebuild.
    auto* col = c->column();
    // The content without a utilisation figure (all styles but workload).
    QWidget* unavailable = nullptr;
    TileText* deviceLabel = nullptr;
    SymbolView* displayIcon = nullptr;
    if (style != TileStyleVariant::workload) {
        unavailable = c->panel(col, 14, true);
        displayIcon = new SymbolView(QStringLiteral("display"), 36, ColorPair());
        auto* iconBox = new QWidget;
        // The box is wider than the 36 pixel icon, which leaves 12 pixels free on either side and
        // sets the text further in.
        iconBox->setFixedWidth(60);
        auto* ib = new QHBoxLayout(iconBox);
        ib->setContentsMargins(0, 0, 0, 0);
        ib->addWidget(displayIcon, 0, Qt::AlignCenter);
        lay(unavailable)->addWidget(iconBox);
        auto* texts = vcol(lay(unavailable), 6);
        QFont sub = tilefont::make(13, QFont::DemiBold);
        deviceLabel = text({}, sub, primaryLabelColor());
        texts->addWidget(deviceLabel);
        texts->addWidget(text(tiles::kGpuUtilizationUnavailable, cap2(), secondaryLabelColor()));
        lay(unavailable)->addStretch(1);
    }
    QWidget* body = c->panel(col, 10);
    auto* b = lay(body);
    // Switches between the two alternatives and reports whether there is a utilisation figure.
    // Closures that call it must stop when it returns false, because the body is hidden then and
    // its figures have nothing to show.
    auto refreshUnavailable = [c, unavailable, deviceLabel, displayIcon, body] {
        const bool has = c->hub().gpu().utilization.has_value();
        if (unavailable) {
            unavailable->setVisible(!has);
            body->setVisible(has);
            if (!has) {
                // The device service may be absent from the environment, in which case the label
                // is built from the word "Unknown".
                const QString label = c->environment().deviceInfo
                                          ? c->environment().deviceInfo->info().gpuLabel()
                                          : QStringLiteral("Unknown");
                deviceLabel->setText(tiles::gpuDisplayLabel(label));
                displayIcon->setColor(c->status());
            }
        }
        return has;
    };
    // The fallback of 0 only keeps the call valid for a missing figure. The closures that use it
    // have already returned by then, so no false 0 percent is shown.
    auto valueOf = [c] { return c->hub().gpu().utilization.value_or(0); };

    switch (style) {
        case TileStyleVariant::bar: {
            auto* rows = vcol(b, 8);
            std::vector<BarRow> bars;
            for (const char* l : {"GPU", "Renderer", "Tiler"})
                bars.push_back(addBarRow(rows, QString::fromLatin1(l), 7));
            auto* spark = addSpark(b, 28, ValueRange{0, 1});
            c->onRefresh([c, bars, spark, refreshUnavailable] {
                if (!refreshUnavailable())
                    return;
                const ColorPair s = c->status();
                const auto& gpu = c->hub().gpu();
                const auto data = tiles::gpuBarRows(gpu, s);
                // The renderer and tiler figures are optional, each on its own. The first entry is
                // true because this point is reached only when the overall utilisation is present.
                const bool shown[] = {true, gpu.rendererUtilization.has_value(),
                                      gpu.tilerUtilization.has_value()};
                // i counts the rows on screen and k the entries in data, which is read as holding
                // only the figures that exist. Without a renderer but with a tiler, row 0 takes
                // entry 0, row 1 is hidden and row 2 takes entry 1. Indexing data with i would put
                // values in the wrong row or read past the end.
                size_t k = 0;
                for (size_t i = 0; i < bars.size(); ++i) {
                    bars[i].box->setVisible(shown[i]);
                    if (!shown[i])
                        continue;
                    auto line = bars[i].line;
                    line.setFraction(data[k].value);
                    bars[i].bar->setFraction(data[k].value);
                    bars[i].bar->setColor(resolveTint(data[k].tint));
                    ++k;
                }
                spark->setValues(toList(c->hub().gpuHistory().values()));
                spark->setColor(s);
            });
            break;
        }
        case TileStyleVariant::spark:
        case TileStyleVariant::minimal: {
            // The two styles differ only in metrics, caption and chart, so they share one branch.
            // The chart pointer is null for minimal, and the closure tests it.
            const bool spark = style == TileStyleVariant::spark;
            auto* stack = vcol(b, spark ? 4 : 6);
            auto big = addBigValue(
                stack, spark ? 28 : 38, QFont::Bold,
                spark ? QStringLiteral("GPU") : QStringLiteral("GPU utilization"), Qt::AlignLeft);
            Sparkline* chart = spark ? addSpark(b, 30, ValueRange{0, 1}) : nullptr;
            c->onRefresh([c, big, chart, refreshUnavailable, valueOf] {
                if (!refreshUnavailable())
                    return;
                const ColorPair s = c->status();
                big.value->setText(formatPercent(valueOf(), 0));
                big.value->setColor(tiles::gpuValueColor(valueOf(), s, c->colors()));
                if (chart) {
                    chart->setValues(toList(c->hub().gpuHistory().values()));
                    chart->setColor(s);
                }
            });
            break;
        }
        // This style does not use the unavailable panel. It hides its parts one by one, so
        // renderer and tiler figures can appear even when the overall percentage is missing.
        case TileStyleVariant::workload: {
            auto* header = hrow(b);
            header->addWidget(text(QStringLiteral("WORKLOAD"), heading(), secondaryLabelColor()));
            header->addStretch(1);
            auto* percent = text({}, caption(QFont::DemiBold, true), ColorPair());
            header->addWidget(percent);
            auto* cellsRow = hrow(b, 10);
            std::vector<std::pair<CellBox*, TileText*>> cells;
            for (const char* l : {"Renderer", "Tiler"}) {
                auto* box = new CellBox;
                auto* v = text({}, sized(16, QFont::DemiBold), ColorPair());
                box->layout()->addWidget(v, 0, Qt::AlignHCenter);
                box->layout()->addWidget(
                    text(QString::fromLatin1(l), cap2(), secondaryLabelColor()), 0,
                    Qt::AlignHCenter);
                cellsRow->addWidget(box, 1);
                cells.push_back({box, v});
            }
            auto* split = text(tiles::kGpuSplitUnavailable, cap2(), secondaryLabelColor());
            cellsRow->addWidget(split, 1);
            auto* spark = addSpark(b, 28, ValueRange{0, 1});
            c->onRefresh([c, percent, cells, split, spark] {
                const auto& gpu = c->hub().gpu();
                const ColorPair s = c->status();
                percent->setVisible(gpu.utilization.has_value());
                // The text is set only when there is a value to dereference; otherwise the hidden
                // label simply keeps its last text.
                if (gpu.utilization) {
                    percent->setText(formatPercent(*gpu.utilization, 0));
                    percent->setColor(tiles::gpuValueColor(*gpu.utilization, s, c->colors()));
                }
                const auto data = tiles::gpuWorkloadCells(gpu, s);
                const bool shown[] = {gpu.rendererUtilization.has_value(),
                                      gpu.tilerUtilization.has_value()};
                // The same pairing as in the bar style: k advances only for a visible cell, so a
                // lone tiler figure is read from data[0].
                size_t k = 0;
                for (size_t i = 0; i < 2; ++i) {
                    cells[i].first->setVisible(shown[i]);
                    if (!shown[i])
                        continue;
                    cells[i].second->setText(formatPercent(data[k].value, 1));
                    cells[i].second->setColor(resolveTint(data[k].tint));
                    ++k;
                }
                // The explanation takes the place of the cells. It is visible when the helper
                // returned no entries, which goes with both cells being hidden.
                split->setVisible(data.empty());
                spark->setValues(toList(c->hub().gpuHistory().values()));
                spark->setColor(s);
            });
            break;
        }
        default: {
            auto* row = hrow(b, 14);
            // Unlike the processor ring, where the layout sits on the ring itself, this ring
            // receives a prepared widget for its centre through the constructor.
            auto* centreBox = new QWidget;
            auto* centre = new QVBoxLayout(centreBox);
            centre->setContentsMargins(0, 0, 0, 0);
            centre->setSpacing(1);
            auto big = addBigValue(centre, 18, QFont::DemiBold, QStringLiteral("in use"),
                                   Qt::AlignHCenter);
            auto* ring = new MeterRing(0, 11, ColorPair(), centreBox);
            ring->setFixedSize(88, 88);
            row->addWidget(ring);
            auto* legendCol = vcol(row, 5);
            std::vector<std::pair<QWidget*, LegendRow>> legend;
            const QStringList labels = {QStringLiteral("GPU"), QStringLiteral("Renderer"),
                                        QStringLiteral("Tiler")};
            const int labelWidth = legendLabelWidth(labels, 52);
            for (const QString& l : labels) {
                // Each legend row is wrapped in a widget so that it can be hidden along with its
                // dot, label and figure. The processor legend uses bare layouts because its rows
                // are always shown.
                auto* w = new QWidget;
                auto* r = new QHBoxLayout(w);
                r->setContentsMargins(0, 0, 0, 0);
                r->setSpacing(5);
                legend.push_back({w, addLegendRow(r, ColorPair(), l, labelWidth, 0)});
                legendCol->addWidget(w);
            }
            row->addStretch(1);
            auto* spark = addSpark(b, 30, ValueRange{0, 1});
            c->onRefresh([c, ring, big, legend, spark, refreshUnavailable, valueOf] {
                if (!refreshUnavailable())
                    return;
                const auto& gpu = c->hub().gpu();
                const ColorPair s = c->status();
                // The ring and the figure in its centre share this colour, while the legend tints
                // and the chart start from the zone's status colour.
                const ColorPair vc = tiles::gpuValueColor(valueOf(), s, c->colors());
                ring->setValue(valueOf());
                ring->setColor(vc);
                big.value->setText(formatPercent(valueOf(), 0));
                big.value->setColor(vc);
                const auto rows = tiles::gpuLegendRows(gpu, s);
                const bool shown[] = {true, gpu.rendererUtilization.has_value(),
                                      gpu.tilerUtilization.has_value()};
                // Visible rows and data entries are counted separately again, because rows leaves
                // out the figures that are missing.
                size_t k = 0;
                for (size_t i = 0; i < legend.size(); ++i) {
                    legend[i].first->setVisible(shown[i]);
                    if (!shown[i])
                        continue;
                    auto l = legend[i].second;
                    l.setFraction(rows[k].value);
                    l.setColor(resolveTint(rows[k].tint));
                    ++k;
                }
                spark->setValues(toList(c->hub().gpuHistory().values()));
                spark->setColor(s);
            });
        }
    }
}

// ---- Memory ----

void buildMemory(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    // Each style contains this bar, so it is created before the switch with no parent. A new style
    // must set its height and add it to a layout, or the bar would belong to no one and never
    // appear in the tile.
    auto* segments =
        new MemorySegmentBar(engine::MemoryStats{}, ColorPair(), c->environment().theme);
    // Copied into the closure of each style so that the bar is updated in the same pass as the
    // texts and both show the same reading.
    auto refreshSegments = [c, segments] {
        segments->setMemory(c->hub().memory());
        segments->setOverrideColor(c->status());
    };
    switch (style) {
        case TileStyleVariant::minimal: {
            auto* stack = vcol(col, 6);
            auto* value = text({}, sized(38, QFont::Bold), ColorPair());
            auto* caption2 = text({}, cap2(), secondaryLabelColor());
            stack->addWidget(value);
            stack->addWidget(caption2);
            segments->setFixedHeight(5);
            // The wrapper layout exists only for its top margin, which adds 2 pixels to the
            // spacing of the stack.
            auto* box = new QVBoxLayout;
            box->setContentsMargins(0, 2, 0, 0);
            box->addWidget(segments);
            stack->addLayout(box);
            c->onRefresh([c, value, caption2, refreshSegments] {
                const auto& m = c->hub().memory();
                value->setText(tiles::memoryUsedPercent(m));
                value->setColor(c->status());
                caption2->setText(tiles::memoryUsedOfTotal(m));
                refreshSegments();
            });
            break;
        }
        case TileStyleVariant::breakdown: {
            auto* header = hrow(col);
            header->addWidget(text(QStringLiteral("BREAKDOWN"), heading(), secondaryLabelColor()));
            header->addStretch(1);
            auto* total = text({}, cap2(QFont::Normal, true), tertiary());
            header->addWidget(total);
            segments->setFixedHeight(10);
            col->addWidget(segments);
            auto* grid = new QGridLayout;
            grid->setVerticalSpacing(6);
            col->addLayout(grid);
            std::vector<std::pair<ColorDot*, TileText*>> cells;
            const char* labels[] = {"App", "Wired", "Compr", "Free"};
            for (int i = 0; i < 4; ++i) {
                auto* cell = new QHBoxLayout;
                cell->setSpacing(5);
                auto* swatch = new ColorDot(8, ColorPair());
                cell->addWidget(swatch);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(0);
                texts->addWidget(
                    text(QString::fromLatin1(labels[i]), cap2(), secondaryLabelColor()));
                auto* bytes = text({}, cap2(QFont::Medium, true), primaryLabelColor());
                texts->addWidget(bytes);
                cell->addLayout(texts);
                cell->addStretch(1);
                // Two cells per row: App at (0, 0), Wired at (0, 1), Compr at (1, 0) and Free at
                // (1, 1).
                grid->addLayout(cell, i / 2, i % 2);
                cells.push_back({swatch, bytes});
            }
            c->onRefresh([c, total, cells, refreshSegments] {
                const auto& m = c->hub().memory();
                total->setText(tiles::memoryTotalText(m));
                const auto parts =
                    tiles::memoryParts(m, tiles::MemoryStyle::breakdown, c->status());
                // The four parts are read by position and must come in the label order App, Wired,
                // Compr, Free. The length is not checked, so memoryParts has to return at least
                // four for this style.
                for (size_t i = 0; i < 4; ++i) {
                    cells[i].first->setColor(resolveTint(parts[i].tint));
                    cells[i].second->setText(tiles::bytesText(parts[i].bytes));
                }
                refreshSegments();
            });
            break;
        }
        case TileStyleVariant::bar: {
            auto* rows = vcol(col, 8);
            std::vector<std::pair<TileText*, LevelBar*>> bars;
            for (const char* l : {"App", "Wired", "Compr", "Free"}) {
                auto* r = vcol(rows, 3);
                auto* top = hrow(r, 6);
                top->addWidget(
                    text(QString::fromLatin1(l), cap2(QFont::Medium), secondaryLabelColor()));
                top->addStretch(1);
                auto* bytes = text({}, cap2(QFont::DemiBold, true), primaryLabelColor());
                top->addWidget(bytes);
                auto* bar = new LevelBar(0, ColorPair(), 6);
                r->addWidget(bar);
                bars.push_back({bytes, bar});
            }
            segments->setFixedHeight(8);
            auto* box = new QVBoxLayout;
            box->setContentsMargins(0, 4, 0, 0);
            box->addWidget(segments);
            col->addLayout(box);
            c->onRefresh([c, bars, refreshSegments] {
                // Here each part also supplies a fraction for its own level bar, next to the byte
                // count that the other styles show.
                const auto parts =
                    tiles::memoryParts(c->hub().memory(), tiles::MemoryStyle::bar, c->status());
                for (size_t i = 0; i < 4; ++i) {
                    bars[i].first->setText(tiles::bytesText(parts[i].bytes));
                    bars[i].second->setFraction(parts[i].fraction);
                    bars[i].second->setColor(resolveTint(parts[i].tint));
                }
                refreshSegments();
            });
            break;
        }
        default: {
            auto* row = hrow(col, 14);
            auto* ring = new MemoryRing(engine::MemoryStats{}, ColorPair(), 11);
            ring->setFixedSize(88, 88);
            // The layout on the ring puts the used percentage in its middle; the stretches keep it
            // centred vertically.
            auto* centre = new QVBoxLayout(ring);
            centre->setSpacing(1);
            centre->addStretch(1);
            auto big =
                addBigValue(centre, 18, QFont::DemiBold, QStringLiteral("used"), Qt::AlignHCenter);
            centre->addStretch(1);
            row->addWidget(ring);
            auto* legendCol = vcol(row, 5);
            std::vector<std::pair<ColorDot*, TileText*>> legend;
            const QStringList labels = {QStringLiteral("App"), QStringLiteral("Wired"),
                                        QStringLiteral("Compr"), QStringLiteral("Free")};
            const int labelWidth = legendLabelWidth(labels, 34);
            for (const QString& l : labels) {
                auto* r = hrow(legendCol, 5);
                auto* dot = new ColorDot(5, ColorPair());
                r->addWidget(dot);
                auto* label = text(l, cap2(), secondaryLabelColor());
                label->setFixedWidth(labelWidth);
                r->addWidget(label);
                auto* bytes = text({}, cap2(QFont::Medium, true), primaryLabelColor());
                r->addWidget(bytes);
                legend.push_back({dot, bytes});
            }
            row->addStretch(1);
            segments->setFixedHeight(6);
            col->addWidget(segments);
            c->onRefresh([c, ring, big, legend, refreshSegments] {
                const auto& m = c->hub().memory();
                const ColorPair s = c->status();
                ring->setMemory(m);
                ring->setColor(s);
                big.value->setText(tiles::memoryUsedPercent(m));
                // The status colour is passed in because the tints of the parts can depend on it.
                // The style argument selects the variant of the parts meant for the ring, so it
                // must match the branch.
                const auto parts = tiles::memoryParts(m, tiles::MemoryStyle::ring, s);
                for (size_t i = 0; i < 4; ++i) {
                    legend[i].first->setColor(resolveTint(parts[i].tint));
                    legend[i].second->setText(tiles::bytesText(parts[i].bytes));
                }
                refreshSegments();
            });
        }
    }
}

// ---- Disk ----

void buildDisk(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    // One rule gives the colour of the band, the bar or ring and the percentage, so they always
    // agree. It captures only c and can be copied both into setBand and into the closures.
    auto diskColor = [c] {
        return tiles::diskColor(tiles::diskUsedFraction(c->hub().disk()), c->colors());
    };
    c->setBand(diskColor);
    auto* none = text(tiles::kNoVolume, cap2(), secondaryLabelColor());
    col->addWidget(none);
    // The ring style lies side by side and gets a spacing of 10. Bar and minimal are stacked, with
    // a spacing of 6 and 4.
    QWidget* body = c->panel(
        col, style == TileStyleVariant::ring ? 10 : (style == TileStyleVariant::bar ? 6 : 4),
        style != TileStyleVariant::minimal && style != TileStyleVariant::bar);
    auto* b = lay(body);
    // Shows either the note or the body, depending on whether there is a primary volume. The
    // closures dereference primary() straight afterwards, so each has to return when this gives
    // false.
    auto visible = [c, none, body] {
        const bool has = c->hub().disk().primary() != nullptr;
        none->setVisible(!has);
        body->setVisible(has);
        return has;
    };
    if (style == TileStyleVariant::bar) {
        auto* top = hrow(b, 6);
        auto* used = text({}, sized(16, QFont::DemiBold, false), primaryLabelColor());
        top->addWidget(used);
        top->addStretch(1);
        auto* percent = text({}, caption(QFont::Bold, true), ColorPair());
        top->addWidget(percent);
        auto* bar = new LevelBar(0, ColorPair(), 10);
        b->addWidget(bar);
        auto* caption2 = text({}, cap2(), secondaryLabelColor());
        b->addWidget(caption2);
        c->onRefresh([c, used, percent, bar, caption2, visible, diskColor] {
            if (!visible())
                return;
            const auto t = tiles::diskTexts(*c->hub().disk().primary());
            const ColorPair dc = diskColor();
            used->setText(t.used);
            percent->setText(t.percent);
            percent->setColor(dc);
            // The fraction drives the level while the texts come ready-made from diskTexts. Both
            // read the same disk sample within one refresh, so bar and percentage belong together.
            bar->setFraction(tiles::diskUsedFraction(c->hub().disk()));
            bar->setColor(dc);
            caption2->setText(t.freeOfTotal);
        });
    } else if (style == TileStyleVariant::minimal) {
        auto* percent = text({}, sized(30, QFont::Bold, false), ColorPair());
        b->addWidget(percent);
        b->addWidget(text(QStringLiteral("used"), cap2(), secondaryLabelColor()));
        auto* bar = new LevelBar(0, ColorPair(), 4);
        b->addWidget(bar);
        c->onRefresh([c, percent, bar, visible, diskColor] {
            if (!visible())
                return;
            const ColorPair dc = diskColor();
            percent->setText(tiles::diskTexts(*c->hub().disk().primary()).percent);
            percent->setColor(dc);
            bar->setFraction(tiles::diskUsedFraction(c->hub().disk()));
            bar->setColor(dc);
        });
    } else {
        // This label becomes the centre of the ring through the constructor argument, so it is not
        // added to a layout here.
        auto* label = text({}, sized(11, QFont::Bold), ColorPair());
        auto* ring = new MeterRing(0, 9, ColorPair(), label);
        ring->setFixedSize(56, 56);
        b->addWidget(ring);
        auto* lines = vcol(b, 3);
        auto* used = text({}, sized(14, QFont::DemiBold), primaryLabelColor());
        auto* of = text({}, cap2(QFont::Normal, true), secondaryLabelColor());
        auto* free = text({}, cap2(QFont::Normal, true), ColorPair());
        lines->addWidget(used);
        lines->addWidget(of);
        lines->addWidget(free);
        b->addStretch(1);
        c->onRefresh([c, label, ring, used, of, free, visible, diskColor] {
            if (!visible())
                return;
            const auto t = tiles::diskTexts(*c->hub().disk().primary());
            const ColorPair dc = diskColor();
            ring->setValue(tiles::diskUsedFraction(c->hub().disk()));
            ring->setColor(dc);
            label->setText(t.percent);
            label->setColor(dc);
            used->setText(t.used);
            of->setText(t.ofTotal);
            free->setText(t.free);
            free->setColor(dc);
        });
    }
}

// ---- Network ----

void addConnectionLine(ZoneContent* c, QBoxLayout* parent) {
    auto* line = hrow(parent, 5);
    auto* name = text({}, cap2(QFont::Normal, true), secondaryLabelColor());
    auto* dot = text(QStringLiteral("·"), cap2(), tertiary());
    auto* word = text({}, cap2(), secondaryLabelColor());
    // The offline text carries its own leading dot, so hiding it leaves no stray separator at the
    // end of the line.
    auto* offline = text(QStringLiteral("· Offline"), cap2(), tiles::red());
    line->addWidget(name);
    line->addWidget(dot);
    line->addWidget(word);
    line->addWidget(offline);
    line->addStretch(1);
    c->onRefresh([c, name, dot, word, offline] {
        const auto l = tiles::connectionLine(c->hub().network());
        name->setVisible(l.interfaceName.has_value());
        // The dot separates the interface name from the type word, so it is visible only together
        // with the name. Without a name the line starts with the type word.
        dot->setVisible(l.interfaceName.has_value());
        if (l.interfaceName)
            name->setText(*l.interfaceName);
        word->setText(l.typeWord);
        offline->setVisible(l.offline);
    });
}

// Styles that break out of the switch get the connection line underneath. Those that show rates
// handle both directions in a loop, download first, and register one closure per direction.
void buildNetwork(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    // Takes the direction as a flag so that a single closure body serves download and upload. It
    // reads the monitor at each call and holds no reading of its own.
    const auto rate = [c](bool down) {
        const auto& n = c->hub().network();
        return theme::formatRate(down ? n.downloadBytesPerSec : n.uploadBytesPerSec);
    };
    // Download follows the status colour of the zone, while upload has the theme's memory colour,
    // so the directions stay distinguishable in each style that shows both.
    const auto directionColor = [c](bool down) { return down ? c->status() : c->colors().memory; };
    switch (style) {
        case TileStyleVariant::interface: {
            auto* stack = vcol(col, 8);
            auto* top = hrow(stack, 8);
            auto* symbol = new SymbolView(QStringLiteral("wifi"), 20, ColorPair());
            top->addWidget(symbol);
            auto* names = vcol(top, 1);
            auto* word = text({}, sized(14, QFont::DemiBold, false), primaryLabelColor());
            auto* iface = text({}, cap2(QFont::Normal, true), secondaryLabelColor());
            names->addWidget(word);
            names->addWidget(iface);
            top->addStretch(1);
            auto* dot = new ColorDot(8, ColorPair());
            top->addWidget(dot);
            auto* totals = vcol(stack, 3);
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
                symbol->set(tiles::connectionSymbol(n.connectionType), c->status());
                word->setText(tiles::connectionWord(n.connectionType));
                // A missing interface name is replaced by a dash, so the line keeps its height and
                // the rows below do not jump.
                iface->setText(n.primaryInterface.value_or(QStringLiteral("—")));
                dot->setColor(n.isConnected ? c->colors().accent : tiles::red());
                sums[0]->setText(tiles::bytesText(n.totalDownloadedBytes));
                sums[1]->setText(tiles::bytesText(n.totalUploadedBytes));
            });
            // Returns instead of breaking: this style already shows the interface and the
            // connection type, and the common connection line would repeat them.
            return;
        }
        case TileStyleVariant::minimal: {
            auto* row = hrow(col, 20);
            for (bool down : {true, false}) {
                auto* column = vcol(row, 3);
                auto* head = hrow(column, 4);
                auto* arrow =
                    new SymbolView(down ? QStringLiteral("arrow.down") : QStringLiteral("arrow.up"),
                                   11, ColorPair());
                head->addWidget(arrow);
                head->addWidget(text(down ? QStringLiteral("Down") : QStringLiteral("Up"), cap2(),
                                     secondaryLabelColor()));
                auto* value = text({}, sized(18, QFont::DemiBold), primaryLabelColor());
                column->addWidget(value);
                // down is captured by value because the loop variable is gone after each pass. The
                // two closures are independent and run one after the other on a refresh.
                c->onRefresh([down, arrow, value, rate, directionColor] {
                    arrow->setColor(directionColor(down));
                    value->setText(rate(down));
                });
            }
            row->addStretch(1);
            break;
        }
        case TileStyleVariant::bar: {
            auto* rows = vcol(col, 10);
            for (bool down : {true, false}) {
                auto* r = vcol(rows, 4);
                auto* head = hrow(r, 4);
                auto* arrow =
                    new SymbolView(down ? QStringLiteral("arrow.down") : QStringLiteral("arrow.up"),
                                   11, ColorPair());
                head->addWidget(arrow);
                head->addWidget(text(down ? QStringLiteral("Download") : QStringLiteral("Upload"),
                                     cap2(), secondaryLabelColor()));
                head->addStretch(1);
                auto* value = text({}, caption(QFont::DemiBold, true), primaryLabelColor());
                head->addWidget(value);
                auto* bar = new LevelBar(0, ColorPair(), 8);
                r->addWidget(bar);
                c->onRefresh([c, down, arrow, value, bar, rate, directionColor] {
                    const auto& n = c->hub().network();
                    const ColorPair color = directionColor(down);
                    arrow->setColor(color);
                    value->setText(rate(down));
                    // Both directions are divided by the same scale, so the lengths of the two
                    // bars can be compared. At a scale of 8 MB/s a download of 4 MB/s fills half
                    // of its bar and an upload of 1 MB/s one eighth. The scale must not be zero.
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
                // The loop starts with download, so this puts the divider between the two columns
                // and not before the first.
                if (!down) {
                    row->addWidget(new TileDivider(Qt::Vertical));
                }
                auto* column = vcol(row, 4);
                auto* head = hrow(column, 4);
                auto* arrow =
                    new SymbolView(down ? QStringLiteral("arrow.down") : QStringLiteral("arrow.up"),
                                   11, ColorPair());
                head->addWidget(arrow);
                head->addWidget(text(down ? QStringLiteral("Download") : QStringLiteral("Upload"),
                                     cap2(QFont::Medium), secondaryLabelColor()));
                head->addStretch(1);
                auto* value = text({}, sized(20, QFont::DemiBold), primaryLabelColor());
                column->addWidget(value);
                auto* spark = addSpark(column, 36, std::nullopt);
                c->onRefresh([c, down, arrow, value, spark, rate, directionColor] {
                    const ColorPair color = directionColor(down);
                    arrow->setColor(color);
                    value->setText(rate(down));
                    // Both histories are bound by reference and only the chosen one is copied, by
                    // toList.
                    const auto& h = down ? c->hub().downloadHistory() : c->hub().uploadHistory();
                    spark->setValues(toList(h.values()));
                    spark->setColor(color);
                });
            }
        }
    }
    addConnectionLine(c, col);
}

// ---- Battery ----

void buildBattery(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    c->setBand([c] { return tiles::batteryColor(c->hub().battery(), c->colors()); });
    // This row replaces the whole body on a machine without a battery. It is a widget and not just
    // a layout so that it can be hidden in one step.
    auto* none = new QWidget;
    {
        auto* r = new QHBoxLayout(none);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(4);
        r->addWidget(new SymbolView(QStringLiteral("desktopcomputer"), 11, secondaryLabelColor()));
        r->addWidget(text(tiles::kNoBattery, cap2(), secondaryLabelColor()));
        r->addStretch(1);
    }
    col->addWidget(none);
    QWidget* body = c->panel(
        col, style == TileStyleVariant::ring ? 10 : (style == TileStyleVariant::minimal ? 4 : 6),
        style == TileStyleVariant::ring);
    auto* b = lay(body);
    // Only the notInstalled state counts as having no battery; all the other states show the body.
    // The result tells the closure whether to go on, as with the disk and graphics tiles.
    auto present = [c, none, body] {
        const bool has = c->hub().battery().state != BatteryState::notInstalled;
        none->setVisible(!has);
        body->setVisible(has);
        return has;
    };
    auto percent = [c] { return formatPercent(c->hub().battery().level, 0); };
    auto color = [c] { return tiles::batteryColor(c->hub().battery(), c->colors()); };

    switch (style) {
        case TileStyleVariant::health: {
            auto* head = hrow(b, 6);
            auto* heart = new SymbolView(QStringLiteral("heart.text.square.fill"), 12, ColorPair());
            head->addWidget(heart);
            head->addWidget(text(QStringLiteral("HEALTH"), heading(), secondaryLabelColor()));
            head->addStretch(1);
            // The percentage and its bar share a panel because they disappear together when no
            // health figure is reported. The text in missing is then shown in their place.
            auto* figure = c->panel(b, 6);
            auto* line = hrow(lay(figure), 4);
            auto* health = text({}, sized(20, QFont::DemiBold), ColorPair());
            line->addWidget(health, 0, Qt::AlignBaseline);
            line->addWidget(text(QStringLiteral("max capacity"), cap2(), secondaryLabelColor()), 0,
                            Qt::AlignBaseline);
            line->addStretch(1);
            auto* progress = new LevelBar(0, ColorPair(), 4);
            lay(figure)->addWidget(progress);
            auto* missing = text(tiles::kHealthUnavailable, cap2(), secondaryLabelColor());
            b->addWidget(missing);
            auto* cycles = c->panel(b, 6, true);
            lay(cycles)->addWidget(text(QStringLiteral("Cycles"), cap2(), secondaryLabelColor()));
            lay(cycles)->addStretch(1);
            auto* count = text({}, cap2(QFont::DemiBold, true), primaryLabelColor());
            lay(cycles)->addWidget(count);
            c->onRefresh([c, present, color, heart, figure, health, progress, missing, cycles,
                          count] {
                if (!present())
                    return;
                const auto& bat = c->hub().battery();
                heart->setColor(color());
                // Health and cycle count are separate optionals, so each is handled by itself. A
                // battery may report its cycles and no health, and the other way round.
                figure->setVisible(bat.healthPercent.has_value());
                missing->setVisible(!bat.healthPercent);
                if (bat.healthPercent) {
                    const ColorPair hc = tiles::batteryHealthColor(*bat.healthPercent, c->colors());
                    health->setText(formatPercent(*bat.healthPercent, 0));
                    health->setColor(hc);
                    // Only the bar is limited to the range 0 to 1. A new battery can report more
                    // than its design capacity: at 1.03 the bar is full, while the text above is
                    // formatted from the unclamped 1.03.
                    progress->setFraction(std::clamp(*bat.healthPercent, 0.0, 1.0));
                    progress->setColor(hc);
                }
                // The whole row is hidden when there is no count, and the text is touched only
                // when there is a value to read.
                cycles->setVisible(bat.cycleCount.has_value());
                if (bat.cycleCount)
                    count->setText(QString::number(*bat.cycleCount));
            });
            break;
        }
        case TileStyleVariant::bar:
        case TileStyleVariant::minimal: {
            const bool bar = style == TileStyleVariant::bar;
            auto* top = hrow(b, bar ? 6 : 4);
            auto* value = text({}, bar ? sized(18, QFont::DemiBold) : sized(30, QFont::Bold, false),
                               ColorPair());
            top->addWidget(value, 0, Qt::AlignBaseline);
            // The position of the stretch decides where the bolt goes. In the bar style it lies
            // between the figure and the bolt and pushes the bolt to the right edge; in the
            // minimal style it follows the bolt, which stays next to the figure.
            if (bar)
                top->addStretch(1);
            auto* bolt = new SymbolView(QStringLiteral("bolt.fill"), bar ? 12 : 20, ColorPair());
            top->addWidget(bolt, 0, bar ? Qt::AlignVCenter : Qt::AlignBottom);
            if (!bar)
                top->addStretch(1);
            // Null in the minimal style, which has no level bar; the closure tests the pointer.
            LevelBar* level = nullptr;
            if (bar) {
                level = new LevelBar(0, ColorPair(), 12);
                b->addWidget(level);
            }
            auto* status = text({}, cap2(), secondaryLabelColor());
            b->addWidget(status);
            c->onRefresh([c, present, percent, color, value, bolt, level, status] {
                if (!present())
                    return;
                const auto& bat = c->hub().battery();
                value->setText(percent());
                value->setColor(color());
                // The bolt stands for charging alone, so any other state hides it. Its colour is
                // still set each time, which means that it is right as soon as the bolt appears.
                bolt->setVisible(bat.state == BatteryState::charging);
                bolt->setColor(c->colors().accent);
                if (level) {
                    level->setFraction(bat.level);
                    level->setColor(color());
                }
                status->setText(tiles::batteryStatusLine(bat));
            });
            break;
        }
        default: {
            auto* label = text({}, sized(11, QFont::Bold), ColorPair());
            auto* ring = new MeterRing(0, 9, ColorPair(), label);
            ring->setFixedSize(56, 56);
            b->addWidget(ring);
            auto* lines = vcol(b, 3);
            auto* value = text({}, sized(14, QFont::DemiBold), primaryLabelColor());
            auto* status = text({}, cap2(), secondaryLabelColor());
            lines->addWidget(value);
            lines->addWidget(status);
            b->addStretch(1);
            c->onRefresh([c, present, percent, color, label, ring, value, status] {
                if (!present())
                    return;
                const ColorPair bc = color();
                ring->setValue(c->hub().battery().level);
                ring->setColor(bc);
                // The same percentage appears twice in this style, small inside the ring and
                // larger next to it. Only the one in the ring takes the battery colour.
                label->setText(percent());
                label->setColor(bc);
                value->setText(percent());
                status->setText(tiles::batteryStatusLine(c->hub().battery()));
            });
        }
    }
}

// ---- Energy ----

// The watt figure, its separate "W" and an optional note, on the figure's baseline.
struct Readout {
    TileText* number;
    TileText* unit;
    TileText* note;
    BaselineRowLayout* row;
};
// An empty note creates no widget and leaves the member null, so a caller may touch the note only
// if it passed one. The row is returned as well, so that further texts can be put on the same
// baseline, as the minimal energy style does with the power source.
Readout addReadout(QBoxLayout* parent, double px, const QFont& unitFont, const QString& note) {
    auto* box = new QWidget;
    auto* row = new BaselineRowLayout(box);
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

// A plate with a caption over a value. Both texts are open members because the refresh closure
// writes them directly. The constructor gives them empty texts, and their layout makes them
// children of the box.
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
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(ColorPair(0xFFFFFFu, 0x161518u), 0.5));
        p.drawRoundedRect(QRectF(rect()), 7, 7);
    }
};

// Each style combines the estimated power or the port readings with the power source and its own
// extra widgets. The figure is always formatted without a unit, because addReadout places the "W"
// in a separate text with its own font.
void buildEnergy(ZoneContent* c, TileStyleVariant style) {
    auto* col = c->column();
    const QFont subheadline = tilefont::make(13, QFont::Medium);
    switch (style) {
        case TileStyleVariant::minimal: {
            // The figure, its unit and the power source, all on one baseline.
            auto r = addReadout(col, 36, tilefont::make(17), {});
            auto* source = text({}, tilefont::make(13), secondaryLabelColor());
            r.row->addText(source, 8);
            c->onRefresh([c, r, source] {
                r.number->setText(tiles::wattNumber(c->hub().estimatedPowerWatts()));
                r.number->setColor(c->status());
                source->setText(tiles::powerSourceLabel(c->hub().battery().state));
            });
            break;
        }
        case TileStyleVariant::stats: {
            auto* grid = new QGridLayout;
            grid->setVerticalSpacing(10);
            col->addLayout(grid);
            std::vector<StatCellBox*> boxes;
            // Six boxes are made in advance in three rows of two, so index 5 sits at row 2, column
            // 1. The refresh uses as many as there are cells.
            for (int i = 0; i < 6; ++i) {
                auto* box = new StatCellBox;
                grid->addWidget(box, i / 2, i % 2);
                boxes.push_back(box);
            }
            c->onRefresh([c, boxes, grid] {
                const auto cells =
                    tiles::energyStatCells(c->hub().estimatedPowerWatts(), c->hub().battery(),
                                           c->hub().cpu(), c->status(), c->colors());
                for (size_t i = 0; i < boxes.size(); ++i) {
                    // Fewer than six cells hide the boxes left over, and cells beyond the sixth
                    // would not be shown. The early continue also keeps cells[i] within its
                    // bounds.
                    const bool shown = i < cells.size();
                    boxes[i]->setVisible(shown);
                    if (!shown)
                        continue;
                    boxes[i]->label->setText(cells[i].label);
                    boxes[i]->value->setText(cells[i].value);
                    boxes[i]->value->setColor(resolveTint(cells[i].tint));
                }
                (void)grid;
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
            // Holds the widgets of one port row. The closure gets a copy of the list, which still
            // points to the same widgets.
            struct Row {
                QWidget* box;
                ColorDot* dot;
                TileText* name;
                TileText* value;
            };
            std::vector<Row> rows;
            // The tile has room for three ports. Rows are reused from refresh to refresh, and the
            // separate more text takes whatever line the helper supplies for the rest.
            for (int i = 0; i < 3; ++i) {
                auto* box = c->panel(lay(list), 6, true);
                Row row{box, new ColorDot(4, ColorPair()),
                        text({}, cap2(QFont::Medium), primaryLabelColor()),
                        text({}, cap2(QFont::Normal, true), secondaryLabelColor())};
                lay(box)->addWidget(row.dot);
                lay(box)->addWidget(row.name);
                lay(box)->addStretch(1);
                lay(box)->addSpacing(4);
                lay(box)->addWidget(row.value);
                rows.push_back(row);
            }
            auto* more = text({}, cap2(), tertiary());
            auto* unallocated = text({}, cap2(), tertiary());
            lay(list)->addWidget(more);
            lay(list)->addWidget(unallocated);
            c->onRefresh([c, r, capacity, message, list, rows, more, unallocated] {
                const auto view = tiles::portsView(c->hub().ports());
                const ColorPair s = c->status();
                r.number->setText(view.totalWatts);
                r.number->setColor(s);
                capacity->setVisible(view.capacityLine.has_value());
                capacity->setText(view.capacityLine.value_or(QString()));
                message->setVisible(view.message.has_value());
                message->setText(view.message.value_or(QString()));
                // A message takes the place of the whole list, including the two lines at its
                // foot. Hiding the parent panel is enough, whatever visibility those children are
                // given below.
                list->setVisible(!view.message);
                for (size_t i = 0; i < rows.size(); ++i) {
                    const bool shown = i < view.rows.size();
                    rows[i].box->setVisible(shown);
                    if (!shown)
                        continue;
                    const auto& d = view.rows[i];
                    // Allocated ports get the status colour and the others a half transparent
                    // secondary colour. The font and colour of the value depend on the same flag,
                    // and all of them are set on each refresh because a row can show a different
                    // port next time.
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
        default: {
            auto* stack = vcol(col, 4);
            auto r = addReadout(stack, 28, subheadline, QStringLiteral("est."));
            auto* source = text({}, cap2(), secondaryLabelColor());
            stack->addWidget(source);
            auto* spark = addSpark(stack, 30, std::nullopt);
            c->onRefresh([c, r, source, spark] {
                const ColorPair s = c->status();
                r.number->setText(tiles::wattNumber(c->hub().estimatedPowerWatts()));
                r.number->setColor(s);
                // The "est." note is shown only while the power is an estimate and not a
                // measurement. The pointer is valid because this style passes a non-empty note to
                // addReadout.
                r.note->setVisible(!c->hub().isPowerMeasured());
                source->setText(tiles::powerSourceLabel(c->hub().battery().state));
                // The curve is drawn from the battery history, not from past values of the watt
                // figure above it. Only the colour is common to both.
                spark->setValues(toList(c->hub().batteryHistory().values()));
                spark->setColor(s);
            });
        }
    }
}

// A link-styled "View all ›" in a colour.
class ViewAllLink final : public QWidget {
public:
    // The link stores the callback and calls it from the release handler, so it must be valid to
    // call for as long as the link exists. The text and chevron have a default colour until
    // setColor is called.
    explicit ViewAllLink(std::function<void()> onClick) : onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(3);
        label_ = text(QStringLiteral("View all"), cap2(), ColorPair());
        chevron_ = new SymbolView(QStringLiteral("chevron.right"), 10, ColorPair());
        row->addWidget(label_);
        row->addWidget(chevron_);
    }
    void setColor(const ColorPair& c) {
        label_->setColor(c);
        chevron_->setColor(c);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Requires the left button and a release inside the link, so moving the pointer off before
        // letting go cancels the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            onClick_();
    }

private:
    std::function<void()> onClick_;
    TileText* label_;
    SymbolView* chevron_;
};

}  // namespace

// ---- Processes ----

ProcessesTileContent::ProcessesTileContent(const TileEnvironment& env, QWidget* parent)
    : TileContent(env, parent), lease_(env.monitor) {
    // The order in this constructor matters: refresh() uses both link_ and list_, so they have to
    // exist before it runs at the end. The monitor lease is already set up in the initialiser
    // list, before holdWhileOnScreen switches it.
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* linkRow = new QHBoxLayout;
    linkRow->setContentsMargins(0, -8, 0, 0);
    linkRow->addStretch(1);
    // The callback goes through activateViewAll and not straight to the signals, so the editing
    // check applies to it.
    link_ = new ViewAllLink([this] { activateViewAll(); });
    linkRow->addWidget(link_);
    col->addLayout(linkRow);
    list_ = new QWidget;
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    col->addWidget(list_);
    holdWhileOnScreen();
    refresh();
}

// The body of a destructor runs before the members are destroyed. Deleting the watch here means
// that it can no longer signal setHolding once lease_ is gone.
ProcessesTileContent::~ProcessesTileContent() {
    delete onScreen_;
}

// Receives the visibility signal and is also called directly for the initial state. The lease is
// meant to be held only while the tile is on screen.
void ProcessesTileContent::setHolding(bool hold) {
    lease_.setHeld(hold);
}

// The signal reports changes only, so the current state is applied once by hand after connecting.
// Without that call a tile that is already visible would not hold its lease until its visibility
// changed.
void ProcessesTileContent::holdWhileOnScreen() {
    onScreen_ = new OnScreenWatch(this);
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, &ProcessesTileContent::setHolding);
    setHolding(onScreen_->isOnScreen());
}

// In editing mode the link lets mouse events through to the tile, so that it can be handled as a
// whole. The flag is stored too, because activateViewAll can also be called without a mouse.
void ProcessesTileContent::setEditing(bool editing) {
    editing_ = editing;
    link_->setAttribute(Qt::WA_TransparentForMouseEvents, editing);
}

TileLinkRelay& TileLinkRelay::instance() {
    // Created on first use, and nothing here deletes it. A raw static pointer is not torn down at
    // exit, so tiles that are destroyed late can still reach the relay.
    static auto* relay = new TileLinkRelay;
    return *relay;
}

// Announces the request twice: on this tile for whoever holds it, and on the shared relay for
// listeners that do not know the tile. A receiver connected to both would see one click two times.
void ProcessesTileContent::activateViewAll() {
    if (editing_)
        return;
    emit viewAllRequested();
    emit TileLinkRelay::instance().processesRequested();
}

// Works in three steps: colour the link, bring the number of row widgets in line with the list,
// then write all the values. Without a monitor it returns before touching anything.
void ProcessesTileContent::refresh() {
    auto* monitor = environment().monitor;
    if (!monitor)
        return;
    const tiles::TileColors colors = environment().theme
                                         ? tiles::TileColors::from(*environment().theme)
                                     : themeService() ? tiles::TileColors::from(*themeService())
                                                      : tiles::TileColors::tide();
    const int level = dashboard::zoneStatus(DashboardZone::processes, *monitor).level;
    const ColorPair status =
        environment().theme
            ? dashboard::statusColor(level, DashboardZone::processes, *environment().theme)
            : dashboard::statusColor(level, DashboardZone::processes, theme::ThemePalette::tide());
    // link_ always holds the ViewAllLink made in the constructor. That class is local to this
    // source file, so its own setter has to be reached through a cast.
    static_cast<ViewAllLink*>(link_)->setColor(status);

    // Rows are rebuilt only when the list changes size; otherwise their texts are updated.
    const auto rows = tiles::processRows(monitor->processes(), platform::processorCount(), colors);
    auto* layout = static_cast<QVBoxLayout*>(list_->layout());
    // Each process takes two layout items, a row and the divider after it, while an empty list
    // takes one item for the sampling text. Five processes need 10 items. A new layout has 0,
    // which never matches, so the first refresh always builds.
    const int wanted = rows.empty() ? 1 : int(rows.size()) * 2;
    if (layout->count() != wanted || list_->property("empty").toBool() != rows.empty()) {
        // Taking an item out of the layout deletes neither the item nor its widget, so both are
        // deleted here. The widget goes first because it can only be reached through the item.
        while (auto* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        list_->setProperty("empty", rows.empty());
        if (rows.empty()) {
            auto* sampling = text(tiles::kSampling, caption(), secondaryLabelColor());
            sampling->setAlignment(Qt::AlignHCenter);
            sampling->setContentsMargins(0, 8, 0, 8);
            layout->addWidget(sampling);
            // The list may already be on screen when rows are added, so new widgets are shown
            // explicitly and at once.
            sampling->show();
        } else {
            for (size_t i = 0; i < rows.size(); ++i) {
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(0, 0, 0, 0);
                h->setSpacing(10);
                // The update loop below finds these widgets by position: 0 dot, 1 name, 2 bar, 3
                // share, 4 memory. Inserting or moving one means changing the indices and casts
                // there as well.
                h->addWidget(new ColorDot(5, ColorPair()));
                auto* name = text({}, caption(QFont::Medium), primaryLabelColor());
                name->setMinimumWidth(80);
                name->setMaximumWidth(160);
                // The stretch factors share the spare width 1 to 2 between name and bar, with the
                // name kept between 80 and 160 pixels. Share and memory have fixed widths, so
                // their right-aligned figures line up from row to row.
                h->addWidget(name, 1);
                auto* bar = new MiniBar(0, ColorPair());
                bar->setFixedHeight(4);
                h->addWidget(bar, 2);
                auto* share = text({}, cap2(QFont::Medium, true), ColorPair());
                share->setFixedWidth(48);
                share->setAlignment(Qt::AlignRight);
                h->addWidget(share);
                auto* memory = text({}, cap2(QFont::Normal, true), secondaryLabelColor());
                memory->setFixedWidth(60);
                memory->setAlignment(Qt::AlignRight);
                h->addWidget(memory);
                layout->addWidget(row);
                row->show();
                // A divider follows each row, including the last. This keeps the item count at
                // exactly twice the number of processes, which the test above and the index
                // arithmetic below depend on.
                layout->addWidget(new TileDivider(Qt::Horizontal, 4));
            }
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        // Row i is item 2i and its divider item 2i + 1, so the fourth process (i = 3) uses items 6
        // and 7. The casts are unchecked and rely on the build order above. For an empty list the
        // loop does not run and the sampling text stays untouched.
        auto* row = layout->itemAt(int(i) * 2)->widget();
        auto* h = row->layout();
        const auto& r = rows[i];
        static_cast<ColorDot*>(h->itemAt(0)->widget())->setColor(resolveTint(r.ownerDot));
        static_cast<TileText*>(h->itemAt(1)->widget())->setText(r.name);
        auto* bar = static_cast<MiniBar*>(h->itemAt(2)->widget());
        bar->setFraction(r.barFraction);
        bar->setColor(r.loadColor);
        auto* share = static_cast<TileText*>(h->itemAt(3)->widget());
        share->setText(r.perCoreText);
        share->setColor(r.loadColor);
        static_cast<TileText*>(h->itemAt(4)->widget())->setText(r.memoryText);
        // Unwanted dividers are hidden and not removed, which leaves the item positions intact.
        // This call also gives a new divider its first explicit visibility.
        layout->itemAt(int(i) * 2 + 1)->widget()->setVisible(r.divider);
    }
}

// ---- Builder ----

TileStyleVariant effectiveTileStyle(DashboardZone zone, TileStyleVariant s) {
    using S = TileStyleVariant;
    // Tests whether the stored style is one that the zone can draw. If not, the zone falls back to
    // its default: dual for network, spark for energy, ring for the others. A stored cores style
    // on a disk tile therefore becomes ring.
    auto offered = [s](std::initializer_list<S> styles) {
        return std::find(styles.begin(), styles.end(), s) != styles.end();
    };
    switch (zone) {
        case DashboardZone::cpu:
            return offered({S::ring, S::bar, S::spark, S::cores, S::load, S::minimal}) ? s
                                                                                       : S::ring;
        case DashboardZone::thermal:
            return offered({S::ring, S::state, S::minimal}) ? s : S::ring;
        case DashboardZone::gpu:
            return offered({S::ring, S::bar, S::spark, S::workload, S::minimal}) ? s : S::ring;
        case DashboardZone::memory:
            return offered({S::ring, S::bar, S::breakdown, S::minimal}) ? s : S::ring;
        case DashboardZone::disk:
            return offered({S::ring, S::bar, S::minimal}) ? s : S::ring;
        case DashboardZone::network:
            return offered({S::dual, S::bar, S::interface, S::minimal}) ? s : S::dual;
        case DashboardZone::battery:
            return offered({S::ring, S::bar, S::health, S::minimal}) ? s : S::ring;
        case DashboardZone::energy:
            return offered({S::spark, S::stats, S::ports, S::minimal}) ? s : S::spark;
        case DashboardZone::processes:
            break;
    }
    // Reached for processes, which has no styles to choose from, and for a value outside the
    // enumeration.
    return S::minimal;
}

// Returns a new object without a parent, which the caller has to place or delete. The tile size is
// accepted to fit the builder's signature but has no influence on the content.
TileContent* makeZoneTileContent(const dashboard::DashboardTile& tile, TileStyleVariant stored,
                                 dashboard::TileSize, const TileEnvironment& env) {
    // Processes are handled first because they need their own class with a lease and a link;
    // styles do not apply to them.
    if (tile.zone == DashboardZone::processes)
        return new ProcessesTileContent(env);
    // From here on only the settled style is used, so the builders see styles offered for their
    // zone and their default branches serve the fallback style.
    const TileStyleVariant style = effectiveTileStyle(tile.zone, stored);
    // Disk, battery and thermal tiles are compact in each style. Network is compact only in the
    // interface style, and for that test the settled style must be used, not the stored one.
    const bool compact =
        tile.zone == DashboardZone::disk || tile.zone == DashboardZone::battery ||
        tile.zone == DashboardZone::thermal ||
        (tile.zone == DashboardZone::network && style == TileStyleVariant::interface);
    auto* content =
        new ZoneContent(tile.zone, compact ? CardGeometry::compact : CardGeometry::standard, env);
    switch (tile.zone) {
        case DashboardZone::cpu:
            buildCpu(content, style);
            break;
        case DashboardZone::thermal:
            buildThermal(content, style);
            break;
        case DashboardZone::gpu:
            buildGpu(content, style);
            break;
        case DashboardZone::memory:
            buildMemory(content, style);
            break;
        case DashboardZone::disk:
            buildDisk(content, style);
            break;
        case DashboardZone::network:
            buildNetwork(content, style);
            break;
        case DashboardZone::battery:
            buildBattery(content, style);
            break;
        case DashboardZone::energy:
            buildEnergy(content, style);
            break;
        // Already dealt with by the early return above; the case is listed so that the switch
        // covers all the zones.
        case DashboardZone::processes:
            break;
    }
    // Fills in the first values once all closures are registered, so the tile does not appear with
    // empty texts. Without a monitor this does nothing.
    content->refresh();
    return content;
}

// Registers the factory function with the tile framework. Call it before tiles are created if they
// are to get their content through the registered builder.
void installZoneTileContents() {
    setTileContentBuilder(makeZoneTileContent);
}

}  // namespace velnor::ui
