#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <optional>

#include "engine/Stats.h"
#include "theme/Color.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

// The widths of the app, wired, compressed and free parts of a bar `width` wide: each its bytes
// over the total (over 1 when the total is 0) times the width, never negative. Together with the
// three 1-point gaps they may pass the bar's end; the bar cuts that off.
std::array<double, 4> memorySegmentWidths(const engine::MemoryStats& memory, double width);
inline constexpr double kMemorySegmentGap = 1;

// Memory as one bar split into app, wired, compressed and free parts. Its colour is the override
// when one is given, else the active palette's colour of "memory" (followed live).
class MemorySegmentBar : public QWidget {
    Q_OBJECT
public:
    explicit MemorySegmentBar(const engine::MemoryStats& memory,
                              std::optional<theme::ColorPair> overrideColor = std::nullopt,
                              theme::ThemeService* theme = nullptr, QWidget* parent = nullptr);

    const engine::MemoryStats& memory() const { return memory_; }
    void setMemory(const engine::MemoryStats& memory);
    void setOverrideColor(std::optional<theme::ColorPair> color);
    // The store to take the colour from (the app's store when none is set).
    void setThemeService(theme::ThemeService* theme);
    // The colour the bar draws with now.
    theme::ColorPair barColor() const;

    QSize sizeHint() const override { return QSize(200, 10); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    engine::MemoryStats memory_;
    std::optional<theme::ColorPair> overrideColor_;
    QPointer<theme::ThemeService> theme_;
    QList<QMetaObject::Connection> themeConnections_;
};

}  // namespace velnor::ui
