#pragma once

// Offscreen rendering of widgets for screenshot tests (GUI test executables only). Images are
// rendered at a device pixel ratio of 1, over the app palette's window colour, and saved as PNG
// files under the build folder's "screenshots" folder.

#include <QAbstractAnimation>
#include <QApplication>
#include <QBackingStore>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <list>
#include <optional>

#include "kit/AppStyle.h"
#include "kit/Environment.h"
#include "kit/LiveFrames.h"
#include "kit/Spring.h"
#include "platform/gui/Appearance.h"
#include "support/VirtualTime.h"
#include "theme/Color.h"

namespace velnor::test {

// An appearance (light or dark, reduce motion) for the windows of a test while the object
// lives: every top-level widget, those there now and those made meanwhile, is handed an
// environment with it (keeping the settings and frame clock of the environment it had, else
// with a frame clock of the scope's own on virtual time that stands still), and gets
// its earlier one back afterwards; the app's palette follows it as the app's does. Scopes nest;
// the innermost one counts.
class AppearanceScope final : public QObject {
public:
    // `reduceMotion` left out keeps the preference of the enclosing scope (off without one).
    explicit AppearanceScope(bool dark, std::optional<bool> reduceMotion = std::nullopt)
        : outer_(innermost()), previousPalette_(QApplication::palette()) {
        QApplication::setPalette(ui::appPalette(dark));
        appearance_.setDark(dark);
        appearance_.setReduceMotion(
            reduceMotion.value_or(outer_ && outer_->appearance_.reduceMotion()));
        innermost() = this;
        for (QWidget* window : QApplication::topLevelWidgets())
            adopt(*window);
        qApp->installEventFilter(this);
    }
    ~AppearanceScope() override {
        qApp->removeEventFilter(this);
        innermost() = outer_;
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if (it->window)
                ui::setEnvironment(*it->window, it->previous);
        QApplication::setPalette(previousPalette_);
    }
    AppearanceScope(const AppearanceScope&) = delete;
    AppearanceScope& operator=(const AppearanceScope&) = delete;

    platform::Appearance& appearance() { return appearance_; }
    // The scope's own frame clock.
    ui::LiveFrameClock& frameClock() { return frames_; }

protected:
    bool eventFilter(QObject* watched, QEvent*) override {
        if (watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !ui::environmentOf(*widget))
                adopt(*widget);
        }
        return false;
    }

private:
    struct Window {
        QPointer<QWidget> window;
        const ui::Environment* previous;
        ui::Environment own;
    };
    static AppearanceScope*& innermost() {
        static AppearanceScope* scope = nullptr;
        return scope;
    }
    void adopt(QWidget& window) {
        for (const Window& w : windows_)
            if (w.window == &window)
                return;
        const ui::Environment* previous = ui::handedEnvironment(window);
        ui::Environment own{&appearance_, previous ? previous->defaults : nullptr,
                            previous && previous->frameClock ? previous->frameClock : &frames_};
        windows_.push_back(Window{&window, previous, own});
        ui::setEnvironment(window, &windows_.back().own);
    }

    AppearanceScope* outer_;
    QPalette previousPalette_;
    platform::Appearance appearance_;
    VirtualTime frameTime_;
    ui::LiveFrameClock frames_{frameTime_, frameTime_};
    std::list<Window> windows_;
};

// Brings every animation of the widget and its children to its end state, so that a picture
// shows one settled state (no cross-fade caught half way, no gauge on its way). Repeats while
// finishing one starts another (a layout change that glides), a few rounds at most.
inline void settleAnimations(QWidget& widget) {
    for (int round = 0; round < 4; ++round) {
        bool moved = false;
        for (auto* spring : widget.findChildren<ui::SpringAnimation*>()) {
            if (spring->isMoving()) {
                spring->finishNow();
                moved = true;
            }
        }
        for (auto* animation : widget.findChildren<QAbstractAnimation*>()) {
            if (qobject_cast<ui::SpringAnimation*>(animation) ||
                animation->state() != QAbstractAnimation::Running || animation->duration() < 0)
                continue;
            animation->setCurrentTime(animation->totalDuration());
            animation->stop();
            moved = true;
        }
        QApplication::processEvents();
        if (!moved)
            return;
    }
}

// Lays the widget out at `size` in the given appearance, lets its animations settle and paints
// it into an image. The widget is shown off screen (so layouts and show-time behaviour run) and
// left shown. Pictures are drawn in the app's own style (its slim scroll bars), whichever tests
// ran before in the same process: the style is process-wide and some tests put the app on it.
inline QImage renderWidget(QWidget& widget, QSize size, bool dark) {
    ui::applyAppStyle(*qApp);
    AppearanceScope scope(dark);
    const QPalette palette = ui::appPalette(dark);
    widget.setPalette(palette);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    widget.show();
    QApplication::processEvents();
    settleAnimations(widget);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(palette.color(QPalette::Window));
    widget.render(&image);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The folder screenshots go to, created on first use.
inline QString screenshotDir() {
    const QString dir = QStringLiteral(VELNOR_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// Saves an image as <build>/screenshots/<name>.png and returns the path ("" on failure).
inline QString saveScreenshot(const QImage& image, const QString& name) {
    const QString path = screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    return image.save(path, "PNG") ? path : QString();
}

// A colour pair as drawn in one appearance, at an extra opacity.
inline QColor pairColor(const theme::ColorPair& pair, bool dark, double opacity = 1) {
    const theme::Color& c = pair.resolve(dark);
    return c.withAlpha(c.alpha * opacity).toQColor();
}

// Whether two colours are within `tolerance` on every channel (0-255 scale).
inline bool colorsClose(const QColor& a, const QColor& b, int tolerance = 6) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Where two pictures differ: how many pixels, and the box around them (empty when none do).
// Pictures of unequal sizes are compared over the part they share.
struct PixelDifference {
    int count = 0;
    QRect box;
};
inline PixelDifference pixelDifference(const QImage& a, const QImage& b) {
    PixelDifference difference;
    const QSize shared = a.size().boundedTo(b.size());
    for (int y = 0; y < shared.height(); ++y)
        for (int x = 0; x < shared.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++difference.count;
                difference.box |= QRect(x, y, 1, 1);
            }
    return difference;
}

// The pixels of a shown window as painted last (its backing store's image; null where the
// platform keeps none).
inline QImage windowPixels(const QWidget& window) {
    QBackingStore* store = window.backingStore();
    const QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return {};
    return static_cast<const QImage*>(device)->copy();
}

// How the pixels of a shown window differ from a repaint of everything in it.
inline PixelDifference differenceFromARepaint(QWidget& window) {
    const QImage shown = windowPixels(window);
    window.update();
    for (QWidget* w : window.findChildren<QWidget*>())
        w->update();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return pixelDifference(shown, windowPixels(window));
}

// Moves `spring` through the live clock's frames in virtual time, each frame painted, while
// `moving` holds; `eachFrame` (when given) hears each frame's number and time before it. False
// when the motion outlasts the spring's duration.
inline bool playSpring(ui::SpringAnimation& spring, const std::function<bool()>& moving,
                       const std::function<void(int frame, int ms)>& eachFrame = {}) {
    int frame = 0;
    for (int t = ui::kLiveFrameMs; moving(); t += ui::kLiveFrameMs) {
        if (t >= spring.duration() + ui::kLiveFrameMs)
            return false;
        if (eachFrame)
            eachFrame(++frame, t);
        spring.setCurrentTime(std::min(t, spring.duration()));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    return true;
}

// `over` composited at its alpha onto the opaque `under`.
inline QColor blendOver(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

}  // namespace velnor::test
