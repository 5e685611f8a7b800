#pragma once

// The card every dashboard tile is drawn in: a thin band in the zone's status colour along the
// top, a header row (zone icon, title in capitals, status pill) and the tile's content below, on
// the soft-tile background. A tile's content is a TileContent made by the tile content builder
// for the tile's zone and stored style.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "theme/Color.h"
#include "zones/DashboardModel.h"

class QVBoxLayout;

namespace velnor::engine {
class SystemMonitor;
class DeviceInfoService;
}  // namespace velnor::engine
namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class OnScreenWatch;
class SoftTile;
class StatusPill;
class TileText;
class SpringAnimation;

// The services a tile reads its figures and colours from. `deviceInfo` and `theme` may be null
// (the default palette is used then).
struct TileEnvironment {
    engine::SystemMonitor* monitor = nullptr;
    engine::DeviceInfoService* deviceInfo = nullptr;
    theme::ThemeService* theme = nullptr;
};

// The two geometries a card comes in.
enum class CardGeometry {
    standard,  // inset 13, corner radius 14: most tiles
    compact,   // inset 14, corner radius 12: disk, battery, thermal, network interface
};
double cardInset(CardGeometry geometry);
double cardRadius(CardGeometry geometry);

// A tile's content: the part below the header that differs by zone and style. The card calls
// refresh() after every sampling pass and palette change; the content re-reads the figures it
// shows then. Contents keep no state that matters between refreshes.
class TileContent : public QWidget {
    Q_OBJECT
public:
    explicit TileContent(const TileEnvironment& env, QWidget* parent = nullptr)
        : QWidget(parent), env_(env) {}

    // Re-reads the live figures.
    virtual void refresh() {}
    // The geometry of the card around this content.
    virtual CardGeometry geometry() const { return CardGeometry::standard; }
    // The band colour when the tile colours its band itself (disk, battery, thermal); none keeps
    // the zone's status colour. Evaluated at every refresh.
    virtual std::optional<theme::ColorPair> bandColor() const { return std::nullopt; }

    const TileEnvironment& environment() const { return env_; }

private:
    TileEnvironment env_;
};

// Makes the content of a tile for its zone and stored style. The style may be one the zone does
// not offer (imported layouts): the builder then makes its zone's fallback style. Widths are
// passed for completeness only; a content never changes with them.
using TileContentBuilder = std::function<TileContent*(
    const dashboard::DashboardTile& tile, dashboard::TileStyleVariant style,
    dashboard::TileSize size, const TileEnvironment& env)>;

// The content `builder` makes for the tile; without a builder, or where it makes none, the
// zone's simplest content (makeSimpleTileContent).
TileContent* buildTileContent(const TileContentBuilder& builder,
                              const dashboard::DashboardTile& tile,
                              dashboard::TileStyleVariant style, dashboard::TileSize size,
                              const TileEnvironment& env);
// A headline figure and one line of detail for the zone.
TileContent* makeSimpleTileContent(dashboard::DashboardZone zone, const TileEnvironment& env);

// The card. It takes ownership of the content.
class TileCard : public QWidget {
    Q_OBJECT
public:
    TileCard(const dashboard::DashboardTile& tile, TileContent* content, const TileEnvironment& env,
             QWidget* parent = nullptr);
    ~TileCard() override;

    const dashboard::DashboardTile& tile() const { return tile_; }
    TileContent* content() const { return content_; }
    CardGeometry geometry() const { return geometry_; }
    const TileEnvironment& environment() const { return env_; }

    // What the card shows now.
    QString title() const;
    QString symbolName() const;
    QString statusWord() const;
    int statusLevel() const { return level_; }
    theme::ColorPair statusColor() const { return statusColor_; }
    // The band's colour as it will settle (the status colour unless the content colours it).
    theme::ColorPair bandColor() const { return bandTarget_; }
    // The card's rectangle inside the widget (the soft tile leaves room for its shadows).
    QRect cardRect() const;
    // The header row's and the content's rectangles in card widget coordinates.
    QRect headerRect() const;
    QRect contentRect() const;
    // Room kept free below the content, on top of the card's own padding (the edit controls'
    // row while editing); 0 otherwise.
    void setBottomRoom(int room);
    int bottomRoom() const { return bottomRoom_; }

    // Re-evaluates the status and refreshes the content. After every sampling pass this is done
    // only while the card is on screen; a card off screen (scrolled away, window minimised or
    // unmapped) catches up in one step, without animations, when it comes back.
    void refresh();

    // The card's size is its soft tile's; it has no layout of its own.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

signals:
    void refreshed();
    // A left click released over the card (children that take clicks themselves keep them).
    void clicked();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyStatus(bool animate);
    // Tells the row (updateGeometry) when the card's height at the width it was last asked
    // about is no longer the height it answered: its insides changed height.
    void tellRowIfHeightChanged();
    // The card's height at `width` (its size hint's height when that does not depend on width).
    int heightAt(int width) const;
    void refreshIfOnScreen();
    void catchUp();

    dashboard::DashboardTile tile_;
    TileEnvironment env_;
    QPointer<theme::ThemeService> theme_;
    TileContent* content_;
    CardGeometry geometry_;
    SoftTile* tileBg_ = nullptr;
    QWidget* band_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    int bodyInset_ = 0;
    int bottomRoom_ = 0;
    QWidget* icon_ = nullptr;
    TileText* titleText_ = nullptr;
    StatusPill* pill_ = nullptr;
    int level_ = 0;
    QString word_;
    theme::ColorPair statusColor_;
    theme::ColorPair bandTarget_;
    theme::ColorPair bandFrom_;
    SpringAnimation* bandSpring_ = nullptr;
    bool pressed_ = false;
    OnScreenWatch* onScreen_ = nullptr;
    bool stale_ = false;
    // The last height asked for (heightForWidth, or sizeHint when the height does not depend on
    // the width): the width and the height answered; none yet: -1.
    mutable QSize answered_{-1, -1};
};

}  // namespace velnor::ui
