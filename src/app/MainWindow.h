#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QWidget>
#include <optional>

#include "app/AppServices.h"

namespace velnor::ui {

class RootView;

// The main window's default size from the main screen's available area: at most 1600 x 1100,
// 90 % of its width and 95 % of its height; 1100 x 880 without a screen.
QSize defaultWindowSize(const std::optional<QSizeF>& availableSize);
// The primary screen's available size, or nothing without a usable screen.
std::optional<QSizeF> mainScreenAvailableSize();

inline constexpr QSize kMinimumWindowSize{640, 480};

// The window's place as stored between launches: its normal (not maximised) geometry and
// whether it was maximised.
struct WindowFrame {
    QRect geometry;
    bool maximized = false;

    bool operator==(const WindowFrame&) const = default;
    // "x,y,width,height" followed by ",max" when maximised.
    QString toText() const;
    // Absent for anything that is not such a text with a positive size.
    static std::optional<WindowFrame> fromText(const QString& text);
};

// Where a stored frame opens on the screens there are now (their available areas): on the screen
// that holds the frame's top edge, shrunk to fit it; absent when no screen holds it (the screen
// it was on is gone), so the window takes its default size.
std::optional<WindowFrame> restoredWindowFrame(const WindowFrame& saved,
                                               const QList<QRect>& screenAreas);

// The main window: the root view at the default size, never smaller than 640 x 480 (and than
// its page asks: the welcome wants 640 x 540).
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppServices& services, QWidget* parent = nullptr);

    static inline const QString kFrameKey = QStringLiteral("mainWindowFrame");

    RootView* rootView() const { return root_; }
    // Shows the window (again) and brings it to the front.
    void present();
    // Stores the window's place for the next launch; a window never shown leaves the stored
    // one as it is (its maximised state, say, is only taken up at its first showing).
    void saveFrame();

private:
    RootView* root_;
    platform::UserDefaults& defaults_;
    bool restoreMaximized_ = false;
    bool presented_ = false;
};

}  // namespace velnor::ui
