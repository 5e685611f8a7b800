/*
 * Draws a summary card of the machine's state: three concentric rings, a headline, three metric
 * rows and an optional note. Signals from the monitor, the intelligence service and the theme end
 * in scheduleRefresh, which merges a burst into one queued refresh; refresh grades the current
 * readings once and hands the result to the rings, rows and note. While the card is visible but
 * off screen it just marks itself stale, and it catches up in one step on return. The width picks
 * one of two arrangements of the same widgets, and the rings, which no layout manages, follow a
 * placeholder frame through an event filter.
 */
#include "kit/WellnessHeroCard.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

#include "engine/SystemMonitor.h"
#include "insights/IntelligenceService.h"
#include "kit/FigureText.h"
#include "kit/KitColors.h"
#include "kit/MeterRing.h"
#include "kit/OnScreen.h"
#include "kit/SoftTile.h"
#include "kit/Spinner.h"
#include "kit/Spring.h"
#include "kit/TextColors.h"
#include "kit/TileBuildingBlocks.h"
#include "kit/WellnessText.h"
#include "platform/gui/Symbols.h"
#include "theme/Contrast.h"
#include "theme/Formatters.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

using theme::ColorPair;
using theme::HealthLevel;

namespace {

// With radii 15 apart and a stroke of 11, neighbouring rings keep a gap of 4: the outer stroke
// ends at 60 - 5.5 = 54.5 and the middle one begins at 45 + 5.5 = 50.5.
constexpr double kRingLineWidth = 11;
const QString kNotRead = QStringLiteral("\u2014");
// Ring radii, outermost (load) first.
constexpr std::array<double, 3> kRingRadius{60, 45, 30};
constexpr int kWideRingFrame = 124;
constexpr int kCompactRingFrame = 130;
// The rings move to new values a little more slowly than the shared gauges.
constexpr SpringParams kRingSpring{0.55, 1.0};

// A font of the given size in device-independent pixels.
QFont textFont(double px, QFont::Weight weight) {
    // Qt takes pixel sizes as whole numbers, so a fractional size goes through points instead: 9.5
    // becomes 7.125 points, which is 9.5 pixels again at 96 dots per inch.
    QFont f;
    if (px == std::floor(px))
        f.setPixelSize(int(px));
    else
        f.setPointSizeF(px * 72.0 / 96.0);
    f.setWeight(weight);
    return f;
}

// The light and dark colours are mixed separately, so a pair caught part way through a fade still
// resolves correctly if the appearance changes.
ColorPair mixPair(const ColorPair& from, const ColorPair& to, double t) {
    return ColorPair(theme::mix(from.light, to.light, t), theme::mix(from.dark, to.dark, t));
}

// False for a widget that is hidden itself or through a parent, so values set before the card is
// shown appear at once instead of fading in.
bool animating(const QWidget* w) {
    return w->isVisible() && !reduceMotion(*w);
}

// The small spinner of a reading in progress: thin spokes, one turn every 0.64 s.
Spinner::Look readingSpinner() {
    Spinner::Look look;
    look.side = 12;
    look.lineWidth = 1.5;
    look.turn = std::chrono::milliseconds(640);
    look.innerRadius = 2.5;
    // The outer radius plus half the line width is 5.25 + 0.75 = 6, half the side, which leaves
    // room for the line's thickness at the edge of the box.
    look.outerRadius = 5.25;
    look.fadePerSpoke = 0.75 / 7;
    return look;
}

// The hairline above the wellness note: half a point of the primary colour at opacity 0.08.
class Hairline final : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // With antialiasing on, a height of 0.5 covers half of a pixel row at a device pixel ratio
        // of 1 and one full row at a ratio of 2.
        p.fillRect(QRectF(0, 0, width(), 0.5),
                   resolveColor(*this, ColorPair(theme::kBlack.withAlpha(0.08),
                                                 theme::kWhite.withAlpha(0.08))));
    }
};

// The "sparkles" symbol beside the reading, with 2 points of space above it.
class SparklesSymbol final : public QWidget {
public:
    explicit SparklesSymbol(QWidget* parent) : QWidget(parent) { setFixedSize(12, 15); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(textColor(*this, secondaryLabelColor()));
        p.setFont(platform::Symbols::font(11));
        p.drawText(QRectF(0, 2, width(), 13), Qt::AlignHCenter | Qt::AlignTop,
                   QString(platform::Symbols::glyph(QStringLiteral("sparkles"))));
    }
};

}  // namespace

// A colour pair that moves to a new target with a spring, handing each step to `apply`.
class WellnessColorSpring final : public QObject {
public:
    WellnessColorSpring(SpringParams spring, std::function<void(const ColorPair&)> apply,
                        QObject* parent)
        : QObject(parent),
          apply_(std::move(apply)),
          animation_(new SpringAnimation(
              spring,
              [this](double t) {
                  // t is the progress between the two pairs, not a colour. The mix is kept in
                  // shown_ so that a new target arriving mid-fade can start from it.
                  shown_ = mixPair(from_, to_, t);
                  apply_(shown_);
                  // Once the colour drawn is the one it settles on, the rest of the fade would
                  // draw the same pixels: it ends here instead of waking the app for nothing.
                  if (animation_->isMoving() && drawnAsTarget())
                      animation_->finishNow();
              },
              this)) {
        // On the frames the gauges move on.
        animation_->setLiveFrames(true);
    }

    // A repeated target leaves a running fade alone when animation is wanted. With animation off,
    // the same target falls through while the fade is still under way and snaps to its end.
    void setTarget(const ColorPair& target, bool animate) {
        if (target == to_ && (animate || shown_ == to_))
            return;
        // The first target is applied without a fade whatever the caller asks for, since the fade
        // would otherwise start from a default-constructed pair. The direct call to apply_
        // delivers the colour without relying on the animation to report a step.
        if (!animate || !started_) {
            started_ = true;
            animation_->jumpTo(1);
            from_ = to_ = shown_ = target;
            apply_(shown_);
            return;
        }
        // Both ends are set before the animation goes back to 0, so a step reported at 0 mixes to
        // the colour already shown and an interrupted fade continues without a jump.
        from_ = shown_;
        to_ = target;
        animation_->jumpTo(0);
        animation_->animateTo(1);
    }
    void finish() { animation_->finishNow(); }

private:
    // Whether the colour shown draws as the target in the owner's appearance.
    bool drawnAsTarget() const {
        // The appearance is read from the owning widget, so without a widget as parent the answer
        // is false and the fade runs its full length. The comparison uses 8-bit channels, so
        // colours that differ by less than a step count as equal.
        const QObject* const owner = parent();
        if (!owner || !owner->isWidgetType())
            return false;
        const auto& widget = *static_cast<const QWidget*>(owner);
        return resolveColor(widget, shown_).rgba() == resolveColor(widget, to_).rgba();
    }

    std::function<void(const ColorPair&)> apply_;
    SpringAnimation* animation_;
    ColorPair from_, to_, shown_;
    bool started_ = false;
};

// The 7-point dot of a row. On a card of a known plain fill, it paints that fill around the dot
// itself, so a frame of its colour fade repaints the dot alone.
class WellnessDot final : public QWidget {
public:
    explicit WellnessDot(QWidget* parent)
        : QWidget(parent),
          spring_(new WellnessColorSpring(
              SpringParams{0.35, 1.0},
              [this](const ColorPair& c) {
                  // A step of a slow fade that draws the same pixels repaints nothing.
                  const bool differs =
                      resolveColor(*this, c).rgba() != resolveColor(*this, shown_).rgba();
                  // Stored even when nothing is repainted: two pairs can look the same in the
                  // current appearance and differ in the other, and the next paint must use the
                  // latest one.
                  shown_ = c;
                  if (differs)
                      update();
              },
              this)) {
        setFixedSize(7, 7);
    }
    void setColor(const ColorPair& color) { spring_->setTarget(color, animating(this)); }
    const ColorPair& shown() const { return shown_; }
    void setBackdrop(std::optional<ColorPair> backdrop) {
        setPaintedBackdrop(*this, backdrop_, std::move(backdrop));
    }

protected:
    // A fade cut short by hiding ends on its target, so the dot has its final colour when it is
    // shown again.
    void hideEvent(QHideEvent* event) override {
        spring_->finish();
        QWidget::hideEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The fill comes before the ellipse so that the antialiased edge of the dot blends with
        // the card's colour.
        if (backdrop_)
            p.fillRect(rect(), resolveColor(*this, *backdrop_));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(resolveColor(*this, shown_));
        p.drawEllipse(QRectF(0, 0, 7, 7));
    }

private:
    WellnessColorSpring* spring_;
    ColorPair shown_;
    std::optional<ColorPair> backdrop_;
};

// Both appearances share one translucent tint, and the card shows through it. Every level other
// than warn gets the watch tint, including those whose badge is hidden.
theme::ColorPair wellnessBadgeFill(HealthLevel level) {
    const bool warn = level == HealthLevel::warn;
    const theme::Color c = warn ? theme::Color::fromRgb255(197, 56, 78).withAlpha(0.14)
                                : theme::Color::fromRgb255(255, 159, 10).withAlpha(0.16);
    return ColorPair(c, c);
}

theme::ColorPair wellnessBadgeInk(HealthLevel level) {
    // The dark appearance takes lighter inks: the light ones read at about 2:1 on a dark card.
    if (level == HealthLevel::warn)
        return ColorPair(theme::Color::fromRgb255(160, 52, 76),
                         theme::Color::fromRgb255(255, 128, 146));
    return ColorPair(theme::Color::fromRgb255(204, 111, 0), theme::Color::fromRgb255(255, 184, 77));
}

// "Watch" or "Warn" on a tinted rounded background; nothing for a calm metric.
class WellnessBadge final : public QWidget {
public:
    explicit WellnessBadge(QWidget* parent) : QWidget(parent) {
        font_ = textFont(10, QFont::DemiBold);
        font_.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        hide();
    }

    // The text decides whether anything changed: warn and watch have different words, and the
    // other levels share the empty text, with which the badge is hidden. A new word has a new
    // width, and with a fixed size policy the layout learns of it through updateGeometry.
    void setLevel(HealthLevel level) {
        const QString text = level == HealthLevel::warn    ? QStringLiteral("Warn")
                             : level == HealthLevel::watch ? QStringLiteral("Watch")
                                                           : QString();
        if (text != text_) {
            text_ = text;
            level_ = level;
            updateGeometry();
            update();
        }
        setVisible(!text_.isEmpty());
    }
    const QString& text() const { return text_; }

    QSize sizeHint() const override {
        // The text is centred, so the extra 14 and 4 give 7 on each side and 2 above and below.
        // Rounding up keeps a fractional width from being clipped: 30.2 gives 31 + 14 = 45.
        const QFontMetricsF fm(font_);
        return QSize(int(std::ceil(fm.horizontalAdvance(text_))) + 14,
                     int(std::ceil(fm.height())) + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor fill = resolveColor(*this, wellnessBadgeFill(level_));
        // The word reads on the tint as it lies on the card.
        const QColor ink =
            textColorOnTint(*this, wellnessBadgeInk(level_), wellnessBadgeFill(level_), 1, font_);
        const QRectF r = QRectF(rect());
        QPainterPath path;
        path.addRoundedRect(r, 5, 5);
        p.fillPath(path, fill);
        p.setPen(ink);
        p.setFont(font_);
        p.drawText(r, Qt::AlignCenter, text_);
    }

private:
    QFont font_;
    QString text_;
    HealthLevel level_ = HealthLevel::nominal;
};

WellnessHeroCard::WellnessHeroCard(engine::SystemMonitor& monitor,
                                   insights::IntelligenceService& intelligence,
                                   theme::ThemeService* theme, platform::Clock& clock,
                                   QWidget* parent)
    : QWidget(parent),
      monitor_(monitor),
      intelligence_(intelligence),
      theme_(theme),
      clock_(clock) {
    // Tells a parent layout that the height this card needs follows from the width it is given.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // The ring group: a frame the layout places, with the rings centred on it. The rings are the
    // card's own children so the outer stroke may reach past the frame, as it is drawn centred on
    // its 60-point radius.
    ringFrame_ = new QWidget(this);
    // The layout moves this frame but knows nothing of the rings, so its move and resize events
    // are watched to bring them along.
    ringFrame_->installEventFilter(this);
    for (size_t i = 0; i < rings_.size(); ++i) {
        rings_[i] = new MeterRing(0, kRingLineWidth, appAccentColor(), nullptr, this);
        // The rings' square boxes overlap one another, so mouse events pass through them to what
        // lies beneath.
        rings_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        rings_[i]->setSpring(kRingSpring);
        MeterRing* ring = rings_[i];
        // The spring belongs to the card, so its check for an early end resolves colours in the
        // card's appearance. The ring's value has a separate spring and moves independently of its
        // colour.
        ringColors_[i] = new WellnessColorSpring(
            SpringParams{0.45, 1.0}, [ring](const ColorPair& c) { ring->setColor(c); }, this);
    }

    QFont captionFont = textFont(9.5, QFont::Bold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    caption_ = new WellnessText(captionFont, secondaryLabelColor(), 1, this);
    caption_->setText(QStringLiteral("WELLNESS"));

    headline_ = new WellnessText(textFont(22, QFont::Bold), primaryLabelColor(), 2, this);
    headline_->setShrinkSizes({22, 21, 20, 19});
    headline_->setCrossFade(SpringParams{0.45, 1.0});

    rows_ = new QWidget(this);
    auto* rowsLayout = new QVBoxLayout(rows_);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(6);
    for (Row& row : rowViews_) {
        row.widget = new QWidget(rows_);
        auto* h = new QHBoxLayout(row.widget);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(9);
        row.dot = new WellnessDot(row.widget);
        row.label =
            new WellnessText(textFont(13, QFont::Medium), primaryLabelColor(), 1, row.widget);
        const QFont valueFont = figureFont(textFont(13, QFont::Normal));
        row.value = new TileText({}, valueFont, secondaryLabelColor(), row.widget);
        // Reserves the width of the longest percentage from 0 to 100, so the badge does not shift
        // when a figure goes from 9% to 100%.
        row.value->setMinimumWidth(
            int(std::ceil(figureTextWidth(QStringLiteral("100%"), valueFont))));
        row.badge = new WellnessBadge(row.widget);
        h->addWidget(row.dot, 0, Qt::AlignVCenter);
        h->addWidget(row.label, 0, Qt::AlignVCenter);
        h->addWidget(row.value, 0, Qt::AlignVCenter);
        h->addWidget(row.badge, 0, Qt::AlignVCenter);
        h->addStretch(1);
        rowsLayout->addWidget(row.widget);
    }

    // The wellness note: a hairline, then the progress row or the reading.
    note_ = new QWidget(this);
    auto* noteLayout = new QVBoxLayout(note_);
    noteLayout->setContentsMargins(0, 4, 0, 0);
    noteLayout->setSpacing(8);
    noteLayout->addWidget(new Hairline(note_));
    // Both rows are built up front and refresh shows one or the other. No separate state is
    // stored: note() works it out from which widgets are hidden.
    progressRow_ = new QWidget(note_);
    {
        auto* h = new QHBoxLayout(progressRow_);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(7);
        h->addWidget(new Spinner(readingSpinner(), progressRow_), 0, Qt::AlignVCenter);
        auto* text =
            new WellnessText(textFont(12, QFont::Normal), secondaryLabelColor(), 1, progressRow_);
        text->setText(QStringLiteral("Reading your device's wellness\u2026"));
        h->addWidget(text, 0, Qt::AlignVCenter);
        h->addStretch(1);
    }
    readingRow_ = new QWidget(note_);
    {
        auto* h = new QHBoxLayout(readingRow_);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(7);
        h->addWidget(new SparklesSymbol(readingRow_), 0, Qt::AlignTop);
        readingText_ =
            new WellnessText(textFont(12, QFont::Normal), secondaryLabelColor(), 5, readingRow_);
        h->addWidget(readingText_, 1, Qt::AlignTop);
    }
    noteLayout->addWidget(progressRow_);
    noteLayout->addWidget(readingRow_);

    // Must follow the creation of the frame, caption, headline, rows and note, because either
    // arrangement adds all of them.
    applyLayout();

    // Created before the signals below are connected, because scheduleRefresh asks it whether the
    // card is on screen.
    onScreen_ = new OnScreenWatch(this);
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, [this](bool onScreen) {
        if (!onScreen)
            return;
        // The refresh comes first because it can start new springs. The search below goes through
        // the whole widget tree, so it also ends those inside the rows.
        if (stale_)
            refresh();
        // Shown as it is now, in one step: the rings drew nothing while off screen.
        for (SpringAnimation* spring : findChildren<SpringAnimation*>())
            spring->finishNow();
        update();
    });
    auto regrade = [this] { scheduleRefresh(); };
    using M = engine::SystemMonitor;
    // One sampling pass can emit several of these signals; scheduleRefresh folds them into one
    // refresh. The signals in the list must share one type, so one with different arguments needs
    // its own connect.
    for (auto sig : {&M::cpuChanged, &M::memoryChanged, &M::diskChanged, &M::networkChanged,
                     &M::batteryChanged, &M::gpuChanged, &M::processesChanged,
                     &M::smoothedCPUChanged, &M::cpuOverThresholdSinceChanged, &M::passFinished})
        connect(&monitor_, sig, this, regrade);
    connect(&intelligence_, &insights::IntelligenceService::wellnessChanged, this, regrade);
    connect(&intelligence_, &insights::IntelligenceService::isThinkingWellnessChanged, this,
            regrade);
    // Without a theme service the card keeps to the default palette chosen in color().
    if (theme_) {
        connect(theme_, &theme::ThemeService::activePresetIDChanged, this, regrade);
        connect(theme_, &theme::ThemeService::customThemesChanged, this, regrade);
    }
    // Colours are held as light and dark pairs, so a change of appearance needs a repaint but no
    // new grading.
    new AppearanceWatch(this, [this] { update(); });
    // Runs directly, so the card has content before the first signal. The card is not visible yet,
    // so the colours are set without a fade.
    refresh();
}

WellnessHeroCard::~WellnessHeroCard() {
    // Deleted here, while the card's members still exist. Left to the base class, the watch would
    // go after them, and a signal it sent at that point could run a handler that reads destroyed
    // members. Deleting a child also takes it off the parent's list, so it is not deleted twice.
    delete onScreen_;
}

const theme::ThemeService* WellnessHeroCard::themeStore() const {
    return theme_;
}

theme::HealthGrading WellnessHeroCard::grading() const {
    return theme::HealthGrading(theme::HealthInputs::from(monitor_, clock_));
}

ColorPair WellnessHeroCard::color(const Metric& metric) const {
    const theme::ThemeService* store = themeStore();
    return theme::wellnessColor(metric,
                                store ? store->activePalette() : theme::ThemePalette::tide());
}

void WellnessHeroCard::scheduleRefresh() {
    // A card that is visible but off screen just notes that it is out of date, and the on-screen
    // handler refreshes it later. A hidden card does not stop here: it queues a refresh as usual.
    if (isVisible() && !onScreen_->isOnScreen()) {
        stale_ = true;
        return;
    }
    if (refreshPending_)
        return;
    // Stays set until refresh runs, so ten signals sent before control returns to the event loop
    // lead to one refresh.
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct refresh, such as the one in showEvent, may have run in the meantime and
            // cleared the flag; the queued call then has nothing left to do. With the card as
            // context object, Qt drops the call if the card is destroyed first.
            if (refreshPending_)
                refresh();
        },
        Qt::QueuedConnection);
}

void WellnessHeroCard::refresh() {
    // The flags are cleared before any work, so a signal arriving during the refresh can schedule
    // another one.
    refreshPending_ = false;
    stale_ = false;
    // The headline and the metrics come from this one grading, so they describe the same readings.
    const theme::HealthGrading g = grading();
    const std::vector<Metric> metrics = g.metrics(themeStore());
    headline_->setText(g.summary());
    const bool animate = animating(this);
    // One index ties a metric to its ring and its row, so the first metric goes to the outermost
    // ring. With fewer than three metrics the remaining rings and rows keep what they showed.
    for (size_t i = 0; i < rings_.size() && i < metrics.size(); ++i) {
        const Metric& m = metrics[i];
        const ColorPair c = color(m);
        rings_[i]->setValue(m.value);
        // Kept apart from the spring so that ringColor() reports the colour being moved to, not a
        // step of the fade.
        ringTargets_[i] = c;
        ringColors_[i]->setTarget(c, animate);
        Row& row = rowViews_[i];
        row.dot->setColor(c);
        row.label->setText(m.label);
        // A figure not read yet shows the dash, not a value of 0.
        if (m.read)
            row.value->setFigure(m.value, theme::formatPercent(m.value, 0));
        else
            row.value->setFigure(std::numeric_limits<double>::quiet_NaN(), kNotRead);
        row.badge->setLevel(m.level);
    }

    // A finished reading takes precedence over the progress row, so the previous text stays up
    // while a new one is being prepared.
    const auto& reading = intelligence_.wellness();
    if (reading) {
        readingText_->setText(reading->summary);
        progressRow_->hide();
        readingRow_->show();
        note_->show();
    } else if (intelligence_.isThinkingWellness()) {
        readingRow_->hide();
        progressRow_->show();
        note_->show();
    } else {
        // The two inner rows keep their own hidden flags here, which is why note() checks the
        // outer widget first.
        note_->hide();
    }
}

void WellnessHeroCard::applyLayout() {
    // A widget holds one layout at a time and Qt refuses a second, so the old one must go before
    // the new one is created. Its nested layouts go with it, while the layouts inside the rows and
    // the note belong to those widgets and stay. On the first call there is none, and deleting
    // null does nothing.
    delete layout();  // the widgets stay; only their arrangement is replaced
    const int frame = compact_ ? kCompactRingFrame : kWideRingFrame;
    ringFrame_->setFixedSize(frame, frame);
    if (!compact_) {
        auto* outer = new QHBoxLayout(this);
        outer->setContentsMargins(20, 16, 20, 16);
        outer->setSpacing(22);
        outer->setAlignment(Qt::AlignTop);
        outer->addWidget(ringFrame_, 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(12);
        column->addWidget(caption_);
        column->addWidget(headline_);
        // The top margin of 2 adds to the column's spacing of 12, giving the 14 between headline
        // and rows that the compact arrangement gets from its outer spacing.
        rows_->layout()->setContentsMargins(0, 2, 0, 0);
        column->addWidget(rows_);
        column->addWidget(note_);
        column->addStretch(1);
        outer->addLayout(column, 1);
    } else {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(20, 16, 20, 16);
        outer->setSpacing(14);
        auto* top = new QHBoxLayout;
        top->setSpacing(14);
        top->addWidget(ringFrame_, 0, Qt::AlignVCenter);
        // Caption and headline stay one stack, 8 apart, centred beside the rings.
        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        column->addStretch(1);
        column->addWidget(caption_);
        column->addWidget(headline_);
        column->addStretch(1);
        top->addLayout(column, 1);
        outer->addLayout(top);
        // The rows' own layout outlives the switch, so the margin set by the wide arrangement has
        // to be cleared.
        rows_->layout()->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(rows_);
        outer->addWidget(note_);
        outer->addStretch(1);
    }
    // Gives the rings a position straight away; when the new layout later moves the frame, the
    // event filter places them again.
    placeRings();
}

void WellnessHeroCard::setBackdrop(std::optional<theme::ColorPair> backdrop) {
    for (const Row& row : rowViews_) {
        row.dot->setBackdrop(backdrop);
        row.value->setBackdrop(backdrop);
    }
    // Just the outermost ring paints the backdrop, as its box of 131 encloses the others. If the
    // middle ring filled its box of 101, the corners would lie about 71 from the centre, beyond
    // the outer stroke's inner edge at 54.5, and would cover parts of it. The value is moved here
    // because the loop above has finished copying it.
    rings_[0]->setBackdrop(std::move(backdrop));
}

void WellnessHeroCard::placeRings() {
    // Taken in floating point, since the centre of an integer rectangle is rounded. With the wide
    // frame at (20, 16) the centre is (82, 78).
    const QPointF centre = QRectF(ringFrame_->geometry()).center();
    for (size_t i = 0; i < rings_.size(); ++i) {
        // The stroke is centred on the radius, so the ring's box is the diameter plus one line.
        const int side = int(std::lround(2 * kRingRadius[i] + kRingLineWidth));
        // The sides come to 131, 101 and 71, all odd, so the three positions round the same way
        // and the rings stay concentric. For a centre at x = 82 the left edges are 16.5, 31.5 and
        // 46.5, rounded to 17, 32 and 47, which puts each ring's centre at 82.5.
        rings_[i]->setGeometry(int(std::lround(centre.x() - side / 2.0)),
                               int(std::lround(centre.y() - side / 2.0)), side, side);
        // Raising from the outermost inwards leaves the smaller rings on top, so the backdrop
        // painted by the outer ring does not hide them.
        rings_[i]->raise();
    }
}

bool WellnessHeroCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ringFrame_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeRings();
    // The event is passed on, so the frame still handles its own moves and resizes.
    return QWidget::eventFilter(watched, event);
}

void WellnessHeroCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width alone picks the layout; the layouts only change the height the card asks for,
    // so switching cannot change the width and flip the choice back.
    measuredWidth_ = width();
    // A width equal to kCompactBelow still gets the wide arrangement, and a width of 0, before the
    // card has been given any room, never selects the compact one. Comparing with the current
    // choice avoids rebuilding the layout at every resize step.
    const bool compact = measuredWidth_ > 0 && measuredWidth_ < kCompactBelow;
    if (compact != compact_) {
        compact_ = compact;
        ++layoutSwitches_;
        applyLayout();
    }
}

void WellnessHeroCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A refresh still waiting in the event queue is done now, so the card does not first appear
    // with old figures.
    if (refreshPending_)
        refresh();
}

QSize WellnessHeroCard::ringGroupSize() const {
    return ringFrame_->size();
}

QRect WellnessHeroCard::ringGroupRect() const {
    return ringFrame_->geometry();
}

QRect WellnessHeroCard::captionRect() const {
    return caption_->geometry();
}

QRect WellnessHeroCard::headlineRect() const {
    return headline_->geometry();
}

QString WellnessHeroCard::headlineText() const {
    return headline_->text();
}

// The row accessors take indexes 0 to 2, in the order of the metrics, and return an empty string
// for others.
QString WellnessHeroCard::rowLabel(int index) const {
    return index >= 0 && index < 3 ? rowViews_[index].label->text() : QString();
}

QString WellnessHeroCard::rowValue(int index) const {
    return index >= 0 && index < 3 ? rowViews_[index].value->text() : QString();
}

QString WellnessHeroCard::rowBadge(int index) const {
    return index >= 0 && index < 3 ? rowViews_[index].badge->text() : QString();
}

ColorPair WellnessHeroCard::ringColor(int index) const {
    return index >= 0 && index < 3 ? ringTargets_[index] : ColorPair();
}

double WellnessHeroCard::ringValue(int index) const {
    return index >= 0 && index < 3 ? rings_[index]->value() : 0;
}

WellnessHeroCard::Note WellnessHeroCard::note() const {
    // isHidden reads the widget's own flag, so the answer holds even while the card itself is not
    // shown; isVisible would be false then.
    if (note_->isHidden())
        return Note::none;
    return readingRow_->isHidden() ? Note::progress : Note::reading;
}

QString WellnessHeroCard::noteText() const {
    switch (note()) {
        case Note::none:
            return {};
        case Note::progress:
            // The same sentence is set on the progress row in the constructor, so the two must be
            // changed together.
            return QStringLiteral("Reading your device's wellness\u2026");
        case Note::reading:
            return readingText_->text();
    }
    return {};
}

}  // namespace velnor::ui
