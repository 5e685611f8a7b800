#include "kit/ControlAccent.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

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

QColor fillForWhiteText(const QColor& fill) {
    // Contrast goes both ways: a fill white text reads on reads as text on white.
    const theme::Color c = theme::rgbaComponents(fill);
    const theme::Color readable = theme::readableTextColor(c.withAlpha(1), theme::kWhite, 4.5);
    return readable.withAlpha(c.alpha).toQColor();
}

QColor accentFillForText(const QWidget& widget) {
    return fillForWhiteText(controlAccent(widget));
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
