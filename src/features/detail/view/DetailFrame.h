#pragma once

#include <initializer_list>

// The frame every resource detail screen is built in, and the pieces its cards share.
//
// A screen derives from DetailScreen, builds its cards once in its constructor, registers how
// each card refreshes (addCardRefresh) and says which cards go where in its wide and narrow
// arrangements. The frame supplies the screen bar with the title, the scroll area on the window
// background, the content column, the column rule (re-applied on resize and when the process
// list fills or empties), the two equal columns of the wide arrangement and the process-data
// lease while the screen is shown.

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/ProcessDataLease.h"
#include "engine/SystemMonitor.h"
#include "features/detail/model/DetailRules.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/WrappingText.h"
#include "theme/Color.h"
#include "zones/TileRules.h"

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace velnor::engine {
class DeviceInfoService;
}  // namespace velnor::engine
namespace velnor::insights {
class IntelligenceService;
}
namespace velnor::platform {
class Clock;
class Scheduler;
}  // namespace velnor::platform
namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class ColorDot;
class HeroCard;
class MiniBar;
class OnScreenWatch;
class ScreenBar;
class Sparkline;
class SymbolView;
class TileText;

class CardStackLayout;

namespace detail {

class InsightSection;

// What a detail screen reads. `deviceInfo` may be absent (the empty facts then);
// `processorCount` is the number of processors the process shares are divided by.
struct DetailServices {
    engine::SystemMonitor& monitor;
    insights::IntelligenceService& intelligence;
    engine::DeviceInfoService* deviceInfo;
    theme::ThemeService& theme;
    platform::Clock& clock;
    platform::Scheduler& scheduler;
    std::function<int()> processorCount;
};

// Text styles of the detail screens, in pixels.
namespace font {
QFont caption(QFont::Weight weight = QFont::Normal);
QFont caption2(QFont::Weight weight = QFont::Normal);
QFont subheadline(QFont::Weight weight = QFont::Normal);
// A system font at a fixed size; `rounded` asks for the rounded design where there is one.
QFont system(double px, QFont::Weight weight);
// Upper-case card titles: caption 2, semibold, letter spacing 0.8.
QFont cardTitle();
}  // namespace font

// Label colours at an opacity, and tints resolved to colour pairs, as the tiles draw them.
using tileblocks::primary;
using tileblocks::secondary;
using tileblocks::tertiary;
inline ColorPair tintColor(const tiles::Tint& tint) {
    return tileblocks::resolveTint(tint);
}

// The card of a detail screen: a soft tile of radius 16, content stacked at the top-leading
// corner 16 points from its edges, `spacing` apart. A card given more height than it needs keeps
// its content at the top.
class DetailCard : public SoftTile {
    Q_OBJECT
public:
    explicit DetailCard(int spacing, QWidget* parent = nullptr);
    // A card with its own inset and corner radius.
    DetailCard(int spacing, int inset, double radius, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    void addContent(QWidget* content);

private:
    QVBoxLayout* column_;
};

// A card header: a symbol in the caption size in the card's colour at 0.85, the title in
// capitals (caption 2, semibold, secondary, spaced 0.8), flexible space and an optional trailing
// element. A hero card's header is 22 points high.
class CardHeader : public QWidget {
    Q_OBJECT
public:
    CardHeader(const QString& symbol, const QString& title, const ColorPair& color,
               QWidget* trailing = nullptr, QWidget* parent = nullptr);
    void setColor(const ColorPair& color);
    void setHeroHeight();
    QString title() const;

private:
    SymbolView* symbol_;
    TileText* title_;
};

// A word on a capsule filled with its colour at a low opacity.
class CapsuleBadge : public QWidget {
    Q_OBJECT
public:
    CapsuleBadge(const QFont& font, double padX, double padY, double fillOpacity,
                 QWidget* parent = nullptr);
    void set(const QString& text, const ColorPair& color);
    const QString& text() const { return text_; }
    const ColorPair& color() const { return color_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    double padX_, padY_, fillOpacity_;
    QString text_;
    ColorPair color_;
};

// Text of the detail screens: wraps as one block, cut off below `maxLines` lines (0: no limit),
// asks for no more than 420 pixels of width and lets a layout narrow it to 40.
WrappingText* detailText(const QString& text, const QFont& font, const ColorPair& color,
                         int maxLines = 0, QWidget* parent = nullptr);

// A capsule bar over a faint track: the fill's width comes from the owner (its minimum and
// rules are the card's). It does not animate unless told to (animateFill).
class CapsuleBar : public QWidget {
    Q_OBJECT
public:
    using WidthRule = std::function<double(double width)>;
    CapsuleBar(double height, double trackOpacity, QWidget* parent = nullptr);
    ~CapsuleBar() override;
    // The fill: its width for a bar width, its colour and opacity.
    void setFill(WidthRule width, const ColorPair& color, double opacity = 1);
    double fillWidth() const { return rule_ ? rule_(width()) : 0; }
    // The fill's width as drawn now (on its way to fillWidth() while it moves).
    double shownFillWidth() const;
    // From now on a new fill moves its end to the new width with `spring` on the live frame
    // clock; the first fill, a new bar width, reduce motion and a bar off screen take it at once.
    void animateFill(SpringParams spring);
    // The spring of the fill's width, once animateFill was called.
    SpringAnimation* fillSpring() const { return spring_; }
    // The plain colour the bar lies on (a card's fill), or none. With one the bar paints it under
    // itself and counts as opaque: a frame of the moving fill repaints the bar alone.
    void setBackdrop(std::optional<ColorPair> backdrop);
    QSize sizeHint() const override { return QSize(60, height_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A fill width rounded to a quarter of a device pixel: the width drawn.
    double drawnWidth(double width) const;
    void fillMoved(double width);

    int height_;
    double trackOpacity_;
    WidthRule rule_;
    ColorPair color_;
    double opacity_ = 1;
    std::optional<ColorPair> backdrop_;
    SpringAnimation* spring_ = nullptr;
    // The fill width last painted (-1 before the first paint).
    double painted_ = -1;
};

// A small square with rounded corners in a colour pair (the keys of usage rows and legends).
class KeySquare final : public QWidget {
    Q_OBJECT
public:
    KeySquare(double size, double radius, QWidget* parent = nullptr);
    void setColor(const ColorPair& color);
    const ColorPair& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    ColorPair color_;
};

// The usage hero the CPU, memory and GPU screens open with: a hero card whose header carries a
// badge, a ring gauge 130 points across holding the percentage over its caption, the usage rows
// beside it (a label, the value at the trailing edge and a bar under them) and the history
// sparkline below.
struct UsageHeroLook {
    QString symbol;
    QString title;
    ColorPair color;
    // The opacity of the header badge's capsule.
    double badgeFill = 0.12;
    ColorPair percentColor;
    // The word under the percentage.
    QString caption;
    // One row per label (labels may be left empty and set later).
    QStringList rowLabels;
    // Rows that lead with a colour key.
    bool keyed = false;
};

struct UsageHeroRow {
    QWidget* box;
    KeySquare* key;  // null unless the rows are keyed
    TileText* label;
    TileText* value;
    CapsuleBar* bar;
};

struct UsageHero {
    HeroCard* card = nullptr;
    CardHeader* header = nullptr;
    CapsuleBadge* badge = nullptr;
    // The gauge and the rows beside it.
    QWidget* gaugeRow = nullptr;
    TileText* percent = nullptr;
    std::vector<UsageHeroRow> rows;
    Sparkline* sparkline = nullptr;

    // The card's accent, the header's symbol and the sparkline in one colour.
    void setColor(const ColorPair& color) const;
};

// Builds a usage hero; `makeRing` makes the ring as a child of the gauge it is handed (the
// builder places it over the whole gauge, under the percentage).
UsageHero buildUsageHero(const UsageHeroLook& look,
                         const std::function<QWidget*(QWidget* gauge)>& makeRing);

// A hero's gauge: a ring of 130 points with the percentage and a word under it at its centre.
struct HeroGauge {
    QWidget* gauge = nullptr;
    TileText* percent = nullptr;
    TileText* caption = nullptr;
};
// `makeRing` makes the ring as a child of the gauge it is handed; the texts lie on the ring.
HeroGauge buildHeroGauge(const std::function<QWidget*(QWidget* gauge)>& makeRing,
                         const ColorPair& percentColor, const QString& caption);

// Shorthands for building cards: a one-line text, and rows and columns without margins (owned
// by `owner` when one is given).
TileText* label(const QString& text, const QFont& font, const ColorPair& color);
QHBoxLayout* hbox(int spacing);
QHBoxLayout* hbox(QWidget* owner, int spacing);
QVBoxLayout* vbox(QWidget* owner, int spacing);
// The header row of a top-consumers card: the title, then the column headings right-aligned at
// their fixed widths.
struct ColumnHeading {
    QString text;
    int width;
};
QWidget* consumersHeader(const QString& title, std::initializer_list<ColumnHeading> columns);

// One row of a top-consumers card: the owner dot, the name, two figures right-aligned at their
// columns' widths (the first semibold in a colour set with it, the second secondary), a 3-point
// bar under them, and the divider that follows the row.
struct ConsumerRowView {
    QWidget* box;
    ColorDot* dot;
    TileText* name;
    TileText* first;
    TileText* second;
    MiniBar* bar;
    QWidget* divider;
};
// Adds `count` rows to `card`, each row followed by its divider.
std::vector<ConsumerRowView> addConsumerRows(DetailCard* card, size_t count, int firstWidth,
                                             int secondWidth);
// Shows the row, and its divider where `divider` says so, or hides both.
void showConsumerRow(const ConsumerRowView& row, bool shown, bool divider);
// How many of the rows, and of their dividers, are shown.
int shownConsumerRows(const std::vector<ConsumerRowView>& rows);
int shownConsumerDividers(const std::vector<ConsumerRowView>& rows);

// The scrolling page of a detail screen, built into `screen` (which paints its own opaque
// backdrop): the screen bar with the title on top, then a frameless scroll area on the window
// background whose content column stacks cards `gap` points apart and `gap` points from the
// page's edges, counted from the tiles (their shadows' room inside each card is taken back).
struct ScrollPage {
    ScreenBar* bar;
    QScrollArea* scroll;
    QWidget* content;
    CardStackLayout* column;
};
ScrollPage buildScrollPage(QWidget* screen, const QString& title, int gap);

// Sets a one-line text in a frame `width` wide, shrinking the font down to `minimumScale` of its
// size when the text would not fit (past that it is cut).
// With `figure`, `value` is that number written out and rolls to it (TileText::setFigure).
void fitText(TileText* text, const QString& value, const QFont& font, double width,
             double minimumScale = 0.65, std::optional<double> figure = std::nullopt);

// Runs a card's refresh while the card is on screen; a refresh asked for while it is off screen
// waits until the card is seen again.
class CardRefresh final : public QObject {
    Q_OBJECT
public:
    CardRefresh(QWidget* card, std::function<void()> refresh);
    void request();
    bool isStale() const { return stale_; }

private:
    void onScreenChanged(bool onScreen);

    QWidget* card_;
    OnScreenWatch* watch_;
    std::function<void()> refresh_;
    bool stale_ = false;
};

// Whether a screen's wide arrangement also waits for processes; `singleColumn` screens keep the
// narrow arrangement at every width.
enum class ColumnRule { widthAndProcesses, widthOnly, singleColumn };

class DetailScreen : public QWidget {
    Q_OBJECT
public:
    DetailScreen(const QString& title, const DetailServices& services, ColumnRule rule,
                 QWidget* parent = nullptr);
    ~DetailScreen() override;

    bool isWide() const { return wide_; }
    ScreenBar* screenBar() const { return bar_; }
    QScrollArea* scrollArea() const { return scroll_; }
    const engine::ProcessDataLease& processLease() const { return lease_; }
    const DetailServices& services() const { return services_; }
    DetailColors colors() const;
    // Whether the hub has read `record` (SystemMonitor::isRead).
    bool isRead(engine::SystemMonitor::Record record) const;
    // The hub's processes once read, none before.
    const std::vector<engine::ProcessRecord>& processes() const;

    // Whether the rule picks the wide arrangement now.
    bool wantsWide() const;

protected:
    // Cards from top to bottom; the wide arrangement adds two equal columns below `top`. The
    // last card of a column that stretches takes the spare height, so both columns end level; a
    // column that does not keeps each card at its own height.
    struct Wide {
        QList<QWidget*> top;
        QList<QWidget*> left;
        QList<QWidget*> right;
        bool stretchLeft = true;  // the right column always stretches
    };
    virtual Wide wideArrangement() const = 0;
    virtual QList<QWidget*> narrowArrangement() const = 0;

    // Places the cards of the arrangement the rule picks; a no-op when nothing changed. Call it
    // again when a card comes or goes.
    void arrange();
    // Takes a card the screen built (shown or not, the screen owns it from now on).
    void adoptCard(QWidget* card);
    // Builds the insight panel in `accent`, showing the issues `filter` keeps, and takes it.
    InsightSection* addInsightSection(const ColorPair& accent, IssueFilter filter);
    // Registers a card's refresh: it runs now and on every refreshCards() while the card is on
    // screen.
    CardRefresh* addCardRefresh(QWidget* card, std::function<void()> refresh);
    void refreshCards();

    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void holdLease(bool held);

    DetailServices services_;
    ColumnRule rule_;
    ScreenBar* bar_;
    QScrollArea* scroll_;
    QWidget* content_;
    CardStackLayout* column_;
    QWidget* row_ = nullptr;
    bool wide_ = false;
    bool arranged_ = false;
    QList<QPointer<QWidget>> placed_;
    QList<QWidget*> lastTop_, lastLeft_, lastRight_;
    bool lastStretchLeft_ = true;
    engine::ProcessDataLease lease_;
    OnScreenWatch* onScreen_;
    std::vector<std::unique_ptr<CardRefresh>> refreshes_;
};

}  // namespace detail
}  // namespace velnor::ui
