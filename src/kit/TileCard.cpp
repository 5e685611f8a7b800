#include "kit/TileCard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "engine/SystemMonitor.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/OnScreen.h"
#include "kit/SoftTile.h"
#include "kit/Spring.h"
#include "kit/StatusPill.h"
#include "kit/TileBuildingBlocks.h"
#include "platform/NumberText.h"
#include "platform/gui/Symbols.h"
#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"
#include "zones/TileAccessibility.h"
#include "zones/ZoneStatus.h"

namespace velnor::ui {

using dashboard::DashboardZone;

double cardInset(CardGeometry geometry) {
    return geometry == CardGeometry::compact ? 14 : 13;
}
double cardRadius(CardGeometry geometry) {
    return geometry == CardGeometry::compact ? 12 : 14;
}

namespace {

constexpr int kBandHeight = 3;

theme::ThemeService* themeOf(const TileEnvironment& env) {
    return env.theme;
}

theme::ColorPair statusColorFor(int level, DashboardZone zone, const TileEnvironment& env) {
    if (const theme::ThemeService* t = themeOf(env))
        return dashboard::statusColor(level, zone, *t);
    return dashboard::statusColor(level, zone, theme::builtInPalettes().front());
}

theme::ColorPair mixPair(const theme::ColorPair& a, const theme::ColorPair& b, double t) {
    auto one = [t](const theme::Color& x, const theme::Color& y) {
        return theme::Color{x.red + (y.red - x.red) * t, x.green + (y.green - x.green) * t,
                            x.blue + (y.blue - x.blue) * t, x.alpha + (y.alpha - x.alpha) * t};
    };
    return theme::ColorPair(one(a.light, b.light), one(a.dark, b.dark));
}

// The band along the card's top edge, following the card's rounded top corners.
class TileBand : public QWidget {
public:
    TileBand(double radius, QWidget* parent) : QWidget(parent), radius_(radius) {
        setFixedHeight(kBandHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // A colour that draws the same pixels as the current one (a step of a slow fade) repaints
    // nothing.
    void setColor(const theme::ColorPair& color) {
        if (color_ == color)
            return;
        const bool differs =
            resolveColor(*this, color).rgba() != resolveColor(*this, color_).rgba();
        color_ = color;
        if (differs)
            update();
    }
    const theme::ColorPair& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QSize size(width(), std::max(height(), int(std::ceil(2 * radius_ + 2))));
        if (size != pathSize_) {
            shape_ = QPainterPath();
            shape_.addRoundedRect(
                QRectF(0, 0, width(), std::max<double>(height(), 2 * radius_ + 2)), radius_,
                radius_);
            pathSize_ = size;
        }
        p.setClipRect(rect());
        p.fillPath(shape_, resolveColor(*this, color_));
    }

private:
    double radius_;
    theme::ColorPair color_;
    // The card's outline the band follows, kept while the width stays.
    QPainterPath shape_;
    QSize pathSize_;
};

// The zone symbol in a tint.
class TileIcon : public QWidget {
public:
    TileIcon(const QString& symbol, QWidget* parent) : QWidget(parent), symbol_(symbol) {
        setFixedSize(15, 15);
    }
    void setTint(const theme::ColorPair& tint) {
        if (tint_ == tint)
            return;
        tint_ = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        platform::Symbols::paint(p, QRectF(rect()), symbol_, resolveColor(*this, tint_, 0.85));
    }

private:
    QString symbol_;
    theme::ColorPair tint_;
};

// A tile's simplest content: its headline figure and one line of detail.
class SimpleTileContent : public TileContent {
public:
    SimpleTileContent(DashboardZone zone, const TileEnvironment& env)
        : TileContent(env), zone_(zone) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        headline_ =
            new TileText({}, tilefont::make(26, QFont::DemiBold, true), primaryLabelColor(), this);
        detail_ = new TileText({}, tilefont::make(tilefont::kCaption), secondaryLabelColor(), this);
        column->addWidget(headline_);
        column->addWidget(detail_);
        refresh();
    }

    void refresh() override {
        const engine::SystemMonitor* m = environment().monitor;
        if (!m)
            return;
        const SpokenFigures f = SpokenFigures::of(*m);
        QString headline, detail;
        switch (zone_) {
            case DashboardZone::cpu:
                headline = theme::formatPercent(f.cpu->user + f.cpu->system + f.cpu->nice);
                detail = QStringLiteral("In use");
                break;
            case DashboardZone::memory: {
                const uint64_t used = f.memory->usedBytes();
                headline = theme::formatPercent(
                    f.memory->totalBytes ? double(used) / double(f.memory->totalBytes) : 0);
                detail = theme::formatBytes(quint64(used), byteUnits(*this)) +
                         QStringLiteral(" of ") +
                         theme::formatBytes(quint64(f.memory->totalBytes), byteUnits(*this));
                break;
            }
            case DashboardZone::network:
                headline = theme::formatRate(f.network->downloadBytesPerSec, byteUnits(*this));
                detail = QStringLiteral("Up ") +
                         theme::formatRate(f.network->uploadBytesPerSec, byteUnits(*this));
                break;
            case DashboardZone::disk:
                if (f.disk->volumes.empty()) {
                    headline = QStringLiteral("—");
                    detail = QStringLiteral("No volume");
                } else {
                    const engine::DiskVolume& v = f.disk->volumes.front();
                    headline = theme::formatPercent(
                        v.totalBytes ? double(v.usedBytes) / double(v.totalBytes) : 0);
                    detail = theme::formatBytes(quint64(v.freeBytes), byteUnits(*this)) +
                             QStringLiteral(" free");
                }
                break;
            case DashboardZone::battery:
                if (f.battery->state == engine::BatteryState::notInstalled) {
                    headline = QStringLiteral("—");
                    detail = QStringLiteral("No battery");
                } else {
                    headline = theme::formatPercent(f.battery->level);
                    detail = dashboard::batteryStatus(*f.battery).word;
                }
                break;
            case DashboardZone::thermal:
                headline = dashboard::thermalStatus(f.cpu->thermalState).word;
                detail = QStringLiteral("Thermal state");
                break;
            case DashboardZone::energy:
                headline = platform::formatFixed(f.powerWatts, 1) + QStringLiteral(" W");
                detail =
                    m->isPowerMeasured() ? QStringLiteral("Measured") : QStringLiteral("Estimated");
                break;
            case DashboardZone::gpu:
                headline = f.gpu->utilization ? theme::formatPercent(*f.gpu->utilization)
                                              : QStringLiteral("—");
                detail = QStringLiteral("Utilization");
                break;
            case DashboardZone::processes:
                headline = QString::number(qulonglong(f.processCount));
                detail = QStringLiteral("Running");
                break;
        }
        headline_->setText(headline);
        detail_->setText(detail);
    }

private:
    DashboardZone zone_;
    TileText* headline_;
    TileText* detail_;
};

// One element for assistive technologies: the tile's label, value and hint; its children are
// not exposed.
class TileCardAccessible : public QAccessibleWidget {
public:
    explicit TileCardAccessible(TileCard* card) : QAccessibleWidget(card, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override {
        auto* card = static_cast<TileCard*>(widget());
        const engine::SystemMonitor* m = card->environment().monitor;
        const DashboardZone zone = card->tile().zone;
        switch (t) {
            case QAccessible::Name:
                return m ? tileAccessibilityLabel(zone, *m) : dashboard::zoneTitle(zone);
            case QAccessible::Value:
                return m ? tileAccessibilityValue(zone, *m, byteUnits(*card)) : QString();
            case QAccessible::Help:
            case QAccessible::Description:
                return tileAccessibilityHint(zone);
            default:
                return QAccessibleWidget::text(t);
        }
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Pressing the element acts like a click on the card.
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            emit static_cast<TileCard*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* tileCardAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("velnor::ui::TileCard") && object && object->isWidgetType())
        return new TileCardAccessible(static_cast<TileCard*>(object));
    return nullptr;
}

}  // namespace

TileContent* buildTileContent(const TileContentBuilder& builder,
                              const dashboard::DashboardTile& tile,
                              dashboard::TileStyleVariant style, dashboard::TileSize size,
                              const TileEnvironment& env) {
    if (builder) {
        if (TileContent* c = builder(tile, style, size, env))
            return c;
    }
    return makeSimpleTileContent(tile.zone, env);
}

TileContent* makeSimpleTileContent(DashboardZone zone, const TileEnvironment& env) {
    return new SimpleTileContent(zone, env);
}

// ---------------------------------------------------------------------------------------------

TileCard::TileCard(const dashboard::DashboardTile& tile, TileContent* content,
                   const TileEnvironment& env, QWidget* parent)
    : QWidget(parent),
      tile_(tile),
      env_(env),
      theme_(env.theme),
      content_(content ? content : makeSimpleTileContent(tile.zone, env)),
      geometry_(content_->geometry()) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tileCardAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;

    const double inset = cardInset(geometry_);
    const double radius = cardRadius(geometry_);

    // The soft tile fills the card, placed by the card itself (resizeEvent): a card has no layout
    // of its own, so what its insides place again reaches its row only as a new height.
    tileBg_ = new SoftTile(radius, this);

    auto* stack = new QVBoxLayout(tileBg_);
    stack->setContentsMargins(0, 0, 0, 0);  // the tile keeps its shadow room itself
    stack->setSpacing(0);
    auto* band = new TileBand(radius, tileBg_);
    band_ = band;
    stack->addWidget(band_);

    auto* body = new QWidget(tileBg_);
    auto* column = new QVBoxLayout(body);
    const int in = int(std::lround(inset));
    column->setContentsMargins(in, in, in, in);
    column->setSpacing(10);
    body_ = column;
    bodyInset_ = in;

    header_ = new QWidget(body);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(6);
    icon_ = new TileIcon(dashboard::zoneSymbolName(tile.zone), header_);
    QFont titleFont = tilefont::make(tilefont::kCaption2, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    titleText_ = new TileText(dashboard::zoneCardTitle(tile.zone), titleFont, secondaryLabelColor(),
                              header_);
    pill_ = statusPill(QString(), theme::ColorPair(), header_);
    headerRow->addWidget(icon_, 0, Qt::AlignVCenter);
    headerRow->addWidget(titleText_, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    headerRow->addWidget(pill_, 0, Qt::AlignVCenter);

    column->addWidget(header_);
    content_->setParent(body);
    // A content that grows vertically (a chart) takes the room the row gives the card; any
    // other content stays at its height with the room below it.
    const bool fills = content_->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    column->addWidget(content_, fills ? 1 : 0);
    if (!fills)
        column->addStretch(1);
    stack->addWidget(body, 1);
    // The texts and gauges of a tile lie on the card's plain fill: painting it under themselves,
    // they redraw a new figure or a moving part without the card and the screen beneath them.
    lendCardFill(*tileBg_);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    bandSpring_ = new SpringAnimation(
        {0.45, 1.0},
        [this](double t) {
            auto* band = static_cast<TileBand*>(band_);
            band->setColor(mixPair(bandFrom_, bandTarget_, t));
            // Once the band shows the pixels it settles on, the rest of the fade would draw
            // nothing new: it ends there, drawn once in the exact colour.
            if (bandSpring_->isMoving() && resolveColor(*this, band->color()).rgba() ==
                                               resolveColor(*this, bandTarget_).rgba()) {
                bandSpring_->finishNow();
                band->update();
            }
        },
        this);
    // On the frames the gauges move on.
    bandSpring_->setLiveFrames(true);

    onScreen_ = new OnScreenWatch(this);
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, [this](bool onScreen) {
        if (onScreen) {
            catchUp();
            return;
        }
        // Leaving the screen, gauges in flight take their targets without drawing.
        for (SpringAnimation* spring : findChildren<SpringAnimation*>())
            spring->finishNow();
    });
    if (env.monitor)
        connect(env.monitor, &engine::SystemMonitor::passFinished, this,
                &TileCard::refreshIfOnScreen);
    if (theme_) {
        connect(theme_, &theme::ThemeService::activePresetIDChanged, this,
                &TileCard::refreshIfOnScreen);
        connect(theme_, &theme::ThemeService::customThemesChanged, this,
                &TileCard::refreshIfOnScreen);
    }
    applyStatus(false);
}

TileCard::~TileCard() {
    // The watch hears the hide events of the teardown; it must not call back into a half-gone card.
    delete onScreen_;
}

QString TileCard::title() const {
    return titleText_->text();
}
QString TileCard::symbolName() const {
    return dashboard::zoneSymbolName(tile_.zone);
}
QString TileCard::statusWord() const {
    return word_;
}

QRect TileCard::cardRect() const {
    return tileBg_->tileRect().toAlignedRect().translated(tileBg_->mapTo(this, QPoint(0, 0)));
}

QRect TileCard::headerRect() const {
    return QRect(header_->mapTo(this, QPoint(0, 0)), header_->size());
}

QRect TileCard::contentRect() const {
    return QRect(content_->mapTo(this, QPoint(0, 0)), content_->size());
}

void TileCard::setBottomRoom(int room) {
    room = std::max(0, room);
    if (room == bottomRoom_)
        return;
    bottomRoom_ = room;
    body_->setContentsMargins(bodyInset_, bodyInset_, bodyInset_, bodyInset_ + room);
    updateGeometry();
}

void TileCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    event->accept();
}

void TileCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool click = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

void TileCard::refresh() {
    stale_ = false;
    content_->refresh();
    applyStatus(!reduceMotion(*this) && onScreen_->isOnScreen());
    // A refresh that changed the card's height tells its row before anything is drawn.
    tellRowIfHeightChanged();
    emit refreshed();
}

QSize TileCard::sizeHint() const {
    const QSize hint = tileBg_->sizeHint();
    if (!tileBg_->hasHeightForWidth())
        answered_ = {hint.width(), hint.height()};
    return hint;
}

QSize TileCard::minimumSizeHint() const {
    return tileBg_->minimumSizeHint();
}

bool TileCard::hasHeightForWidth() const {
    return tileBg_->hasHeightForWidth();
}

int TileCard::heightForWidth(int width) const {
    if (!tileBg_->hasHeightForWidth())
        return -1;
    answered_ = {width, heightAt(width)};
    return answered_.height();
}

int TileCard::heightAt(int width) const {
    return tileBg_->hasHeightForWidth() ? tileBg_->heightForWidth(width)
                                        : tileBg_->sizeHint().height();
}

bool TileCard::event(QEvent* event) {
    // The soft tile's layout has placed the card's insides again (a text grew, a part came or
    // went): the card's row hears of it only when that changed the card's height.
    if (event->type() == QEvent::LayoutRequest)
        tellRowIfHeightChanged();
    return QWidget::event(event);
}

void TileCard::resizeEvent(QResizeEvent* event) {
    tileBg_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void TileCard::tellRowIfHeightChanged() {
    // A card is placed by its height at the width its row gives it: when nobody asked yet, or
    // the answer changed, the row places its cards again.
    const QSize asked = answered_;
    if (asked.width() < 0 || heightAt(asked.width()) != asked.height())
        updateGeometry();
}

void TileCard::refreshIfOnScreen() {
    if (onScreen_->isOnScreen())
        refresh();
    else
        stale_ = true;
}

void TileCard::catchUp() {
    if (stale_)
        refresh();
    // What changed while nobody looked is shown as it is now, not played back; the gauges drew
    // nothing meanwhile, so the card is drawn afresh once.
    for (SpringAnimation* spring : findChildren<SpringAnimation*>())
        spring->finishNow();
    update();
}

void TileCard::applyStatus(bool animate) {
    dashboard::ZoneStatus status;
    if (env_.monitor)
        status = dashboard::zoneStatus(tile_.zone, *env_.monitor);
    else
        status = {0, QStringLiteral("Normal")};
    level_ = status.level;
    word_ = status.word;
    statusColor_ = statusColorFor(level_, tile_.zone, env_);
    static_cast<TileIcon*>(icon_)->setTint(statusColor_);
    pill_->setText(word_);
    pill_->setColor(statusColor_);

    const theme::ColorPair band = content_->bandColor().value_or(statusColor_);
    if (band == bandTarget_ && !bandSpring_->isMoving()) {
        static_cast<TileBand*>(band_)->setColor(band);
        return;
    }
    bandFrom_ = bandSpring_->isMoving() ? mixPair(bandFrom_, bandTarget_, bandSpring_->value())
                                        : bandTarget_;
    bandTarget_ = band;
    if (animate) {
        bandSpring_->jumpTo(0);
        bandSpring_->animateTo(1);
    } else {
        bandSpring_->jumpTo(1);
        static_cast<TileBand*>(band_)->setColor(band);
    }
}

}  // namespace velnor::ui
