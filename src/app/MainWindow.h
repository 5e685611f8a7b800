#pragma once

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

// The main window: the root view at the default size, never smaller than 640 x 480.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppServices& services, QWidget* parent = nullptr);

    RootView* rootView() const { return root_; }
    // Shows the window (again) and brings it to the front.
    void present();

private:
    RootView* root_;
};

}  // namespace velnor::ui
