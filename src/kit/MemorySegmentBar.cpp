/*
 * Paints memory use as four side-by-side segments inside one rounded bar. The memory and override
 * setters store a new value and ask for a repaint only when it differs, while the theme's signals
 * ask for one directly. Each paint works out the colour and the segment widths afresh, so nothing
 * derived has to be kept in step with the stored state.
 */
#include "kit/MemorySegmentBar.h"

#include <QPainter>
#include <QPainterPath>

#include "kit/KitColors.h"
#include "theme/ThemeService.h"

namespace velnor::ui {

std::array<double, 4> memorySegmentWidths(const engine::MemoryStats& memory, double width) {
    const double total = memory.totalBytes == 0 ? 1.0 : double(memory.totalBytes);
    // An infinite or NaN width counts as 0, which keeps non-finite numbers out of the rectangles
    // built from the result.
    const double w = std::isfinite(width) ? width : 0;
    auto part = [&](uint64_t bytes) { return std::max(0.0, double(bytes) / total * w); };
    return {part(memory.appBytes), part(memory.wiredBytes), part(memory.compressedBytes),
            part(memory.freeBytes)};
}

MemorySegmentBar::MemorySegmentBar(const engine::MemoryStats& memory,
                                   std::optional<theme::ColorPair> overrideColor,
                                   theme::ThemeService* theme, QWidget* parent)
    : QWidget(parent), memory_(memory), overrideColor_(std::move(overrideColor)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setThemeService(theme);
}

void MemorySegmentBar::setMemory(const engine::MemoryStats& memory) {
    if (memory_ == memory)
        return;
    memory_ = memory;
    update();
}

void MemorySegmentBar::setOverrideColor(std::optional<theme::ColorPair> color) {
    if (overrideColor_ == color)
        return;
    overrideColor_ = std::move(color);
    update();
}

void MemorySegmentBar::setThemeService(theme::ThemeService* theme) {
    // The old connections go first, so a replaced service no longer repaints this bar and setting
    // the same one twice doesn't connect it twice.
    for (const auto& c : themeConnections_)
        disconnect(c);
    themeConnections_.clear();
    theme_ = theme;
    if (theme) {
        themeConnections_ << connect(theme, &theme::ThemeService::activePresetIDChanged, this,
                                     qOverload<>(&QWidget::update))
                          << connect(theme, &theme::ThemeService::customThemesChanged, this,
                                     qOverload<>(&QWidget::update));
    }
    update();
}

theme::ColorPair MemorySegmentBar::barColor() const {
    if (overrideColor_)
        return *overrideColor_;
    return themeColor(theme_.data(), QStringLiteral("memory"));
}

void MemorySegmentBar::paintEvent(QPaintEvent*) {
    const QRectF bounds = rect();
    if (bounds.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The radius is at most half the shorter side: 4 for a bar 10 high, 3 for one 6 high.
    const double r = std::min(4.0, std::min(bounds.width(), bounds.height()) / 2);
    clip.addRoundedRect(bounds, r, r);
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);

    const theme::ColorPair c = barColor();
    const QColor fills[4] = {resolveColor(*this, c), resolveColor(*this, c, 0.72),
                             resolveColor(*this, c, 0.5),
                             resolveColor(*this, primaryLabelColor(), 0.07)};
    const auto widths = memorySegmentWidths(memory_, bounds.width());
    double x = bounds.left();
    for (size_t i = 0; i < widths.size(); ++i) {
        if (x >= bounds.right())
            break;
        if (widths[i] > 0)
            p.fillRect(QRectF(x, bounds.top(), widths[i], bounds.height()), fills[i]);
        // The gap is added after an empty segment too. With a width of 200 and shares of 1/4, 1/8,
        // 1/8 and 1/2, the segments start at 0, 51, 77 and 103; the last would end at 203 and is
        // clipped at 200.
        x += widths[i] + kMemorySegmentGap;
    }
}

}  // namespace velnor::ui
