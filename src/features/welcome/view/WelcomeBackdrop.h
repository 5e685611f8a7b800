#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <array>

namespace velnor::ui {

// The welcome's background: the base colour, a slowly breathing diagonal wash and three large
// blurred blobs drifting around the middle. Blurring is far too slow to repeat every frame, so
// each blob is blurred once per colour (and appearance, which sets its opacity) into a cached
// picture that later frames only move.
class WelcomeBackdrop {
public:
    struct Blob {
        bool useLoad;  // the load colour, else the anchor
        double lightOpacity;
        double diameter;
        double blur;
    };
    static const std::array<Blob, 3>& blobs();

    // What a frame looks like, rounded to what can be seen: two frames with equal keys draw
    // the same pixels (within a step of colour), so the later one need not be painted.
    struct FrameKey {
        std::array<int, 6> blobs{};
        std::array<int, 2> gradientEnds{};
        std::array<int, 2> stopAlphas{};
        bool dark = false;
        QSize size;
        bool operator==(const FrameKey&) const = default;
    };
    static FrameKey frameKey(const QSizeF& size, double t, bool dark);

    // Paints the whole background of `rect` (the welcome's own rectangle) at time `t`.
    void paint(QPainter& painter, const QRectF& rect, double t, bool dark);

    // Blurred blob pictures made so far (each made once).
    int cachedBlobs() const { return int(cache_.size()); }

private:
    const QImage& blobImage(const Blob& blob, const QColor& color, double scale);

    QHash<QString, QImage> cache_;
};

}  // namespace velnor::ui
