#include "kit/ControlAccent.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <tuple>
#include <vector>

#include "kit/KitColors.h"
#include "kit/TextColors.h"
#include "platform/gui/Appearance.h"
#include "theme/Contrast.h"
#include "theme/ThemePalette.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

namespace {

// Re-applies the accent whenever something may have changed it; a child of the window.
class AccentFollower final : public QObject {
public:
    AccentFollower(QWidget& window, const theme::ThemeService* theme)
        : QObject(&window), window_(&window), theme_(theme) {
        window.installEventFilter(this);
        if (theme_) {
            connect(theme_, &theme::ThemeService::activePresetIDChanged, this,
                    &AccentFollower::apply);
            connect(theme_, &theme::ThemeService::customThemesChanged, this,
                    &AccentFollower::apply);
            connect(theme_, &QObject::destroyed, this, [this] {
                theme_ = nullptr;
                apply();
            });
        }
        new AppearanceWatch(window_, [this] { apply(); });
        apply();
    }

    void apply() {
        if (!window_ || applying_)
            return;
        const theme::ColorPair accent =
            theme_ ? theme_->accent() : theme::ThemePalette::tide().accent();
        const QColor highlight = resolveColor(*window_, accent);
        QFont body = window_->font();
        body.setPixelSize(13);
        const QColor link = textColor(*window_, accent, body);
        QPalette palette = window_->palette();
        if (palette.color(QPalette::Highlight) == highlight &&
            palette.color(QPalette::Link) == link && palette.color(QPalette::LinkVisited) == link)
            return;
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight, highlight);
            palette.setColor(group, QPalette::Link, link);
            palette.setColor(group, QPalette::LinkVisited, link);
        }
        applying_ = true;
        window_->setPalette(palette);
        applying_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::PaletteChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
    const theme::ThemeService* theme_;
    bool applying_ = false;
};

}  // namespace

QColor controlAccent(const QWidget& widget) {
    // The accent itself, whether the window is active or the control enabled (a disabled
    // control fades it).
    return widget.palette().color(QPalette::Active, QPalette::Highlight);
}

namespace {

// The fill at rest: contrast goes both ways, and a fill white text reads on reads as text on
// white. Where the text's strokes fall short of full white, a little more is asked of it until
// the white as it comes out reads.
theme::Color restingFill(const theme::Color& fill, double reach) {
    const auto shown = [reach](const theme::Color& on) {
        return theme::contrastRatio(theme::kWhite.withAlpha(reach), on);
    };
    double target = 4.5;
    theme::Color out = theme::readableTextColor(fill, theme::kWhite, target);
    for (int round = 0; round < 40 && shown(out) < 4.5 && target < 21; ++round) {
        target = std::min(21.0, target * 1.01);
        out = theme::readableTextColor(fill, theme::kWhite, target);
    }
    return out;
}

theme::Color workOutFill(const theme::Color& fill, double reach, FillState state) {
    const theme::Color rest = restingFill(fill, reach);
    if (state == FillState::rest)
        return rest;
    const double step = state == FillState::pressed ? kPressedFillStep : kHoveredFillStep;
    const theme::Color darker = theme::luminanceStep(rest, step, /*darker=*/true);
    // A fill that has not that much darkness left: white reads on it the more as it lightens.
    return theme::contrastRatio(darker, rest) >= step
               ? darker
               : theme::luminanceStep(rest, step, /*darker=*/false);
}

}  // namespace

QColor fillForWhiteText(const QColor& fill, const QFont& label, FillState state) {
    // The fills worked out lately, newest last: a control repaints in the same few (each takes a
    // search). Controls paint on the GUI thread only.
    using Key = std::tuple<QRgb, double, FillState>;
    static std::vector<std::pair<Key, QRgb>> recent;
    const double reach = inkReach(label);
    const Key key{fill.rgba(), reach, state};
    for (auto it = recent.rbegin(); it != recent.rend(); ++it)
        if (it->first == key)
            return QColor::fromRgba(it->second);
    const theme::Color c = theme::rgbaComponents(fill);
    const QColor out = workOutFill(c.withAlpha(1), reach, state).withAlpha(c.alpha).toQColor();
    if (recent.size() >= 32)
        recent.erase(recent.begin());
    recent.emplace_back(key, out.rgba());
    return out;
}

FillState fillState(bool down, bool hovered) {
    return down ? FillState::pressed : hovered ? FillState::hovered : FillState::rest;
}

QColor linkColor(const QWidget& widget) {
    return widget.palette().color(QPalette::Active, QPalette::Link);
}

void followThemeAccent(QWidget& window, const theme::ThemeService* theme) {
    new AccentFollower(window, theme);
}

QPen focusRingPen(const QWidget& widget) {
    QColor ring = controlAccent(widget);
    ring.setAlphaF(0.6f);
    return QPen(ring, 2);
}

void paintFocusRing(QPainter& p, const QRectF& rect, double radius, const QWidget& widget,
                    bool onFill) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    if (onFill) {
        p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
        const double r = std::max(0.0, radius - 1.25);
        p.drawRoundedRect(rect.adjusted(1.25, 1.25, -1.25, -1.25), r, r);
    }
    p.setPen(focusRingPen(widget));
    p.drawRoundedRect(rect.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    p.restore();
}

}  // namespace velnor::ui
