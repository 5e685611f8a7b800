#include "kit/KeptBackdrop.h"

#include <QBackingStore>
#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <utility>

namespace velnor::ui {

namespace {

// The window's backing store image when `painter` paints on it (a repaint of the window), or
// null (a picture of the widget, a graphics effect's buffer, a platform without an image store).
const QImage* windowImage(const QWidget& owner, QPainter& painter) {
    QBackingStore* const store = owner.backingStore();
    QPaintDevice* const device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || !painter.paintEngine() ||
        painter.paintEngine()->paintDevice() != device)
        return nullptr;
    return static_cast<const QImage*>(device);
}

// Whether some widget inside `owner` counts as opaque: the window beneath it was not painted
// again, so a copy taken now would hold its old pixels.
bool hasOpaqueInside(const QWidget& owner) {
    const QList<QWidget*> inside = owner.findChildren<QWidget*>();
    for (const QWidget* w : inside)
        if (w->isVisible() &&
            (w->testAttribute(Qt::WA_OpaquePaintEvent) || w->autoFillBackground()))
            return true;
    return false;
}

}  // namespace

KeptBackdrop::KeptBackdrop(QWidget* owner, std::function<QRect()> area)
    : QObject(owner), owner_(owner), area_(std::move(area)) {
    owner_->installEventFilter(this);
}

void KeptBackdrop::setMoving(bool moving, const QRect& lastFrame) {
    if (moving_ == moving)
        return;
    moving_ = moving;
    if (!moving_) {
        release(lastFrame);
        return;
    }
    // The copy serves while the owner is where it was taken (a scroll moves it in its window
    // without a move of its own).
    if (valid_ && !kept_ && !copyFits())
        valid_ = false;
    if (valid_)
        keep();
    else
        // The next paint covers the whole widget, so that what lies beneath all of it is painted
        // again and can be kept.
        owner_->update();
}

bool KeptBackdrop::copyFits() const {
    const QWidget* const window = owner_->window();
    const qreal ratio = owner_->devicePixelRatioF();
    const QRectF logical(QPointF(owner_->mapTo(window, QPoint(0, 0))), QSizeF(owner_->size()));
    const QRect device = QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect();
    return device == QRect(origin_, image_.size());
}

void KeptBackdrop::keep() {
    releasing_ = false;
    if (kept_)
        return;
    kept_ = true;
    beneathChanged_ = false;
    owner_->setAttribute(Qt::WA_OpaquePaintEvent, true);
    watchBeneath(true);
}

void KeptBackdrop::release(const QRect& lastFrame) {
    if (!kept_)
        return;
    if (beneathChanged_ || !valid_) {
        releaseAndRepaint();
        return;
    }
    // Nothing beneath was painted meanwhile: the copy still holds it. The last frame is drawn
    // over it (the owner alone, where its motion draws), then the owner is transparent again.
    releasing_ = true;
    QRect part = lastFrame & owner_->rect();
    if (part.isEmpty() && area_)
        part = area_() & owner_->rect();
    owner_->update(part.isEmpty() ? owner_->rect() : part);
}

void KeptBackdrop::finishRelease() {
    // A new motion began meanwhile, the copy was dropped, or an earlier call finished already.
    if (!releasing_ || !kept_)
        return;
    releasing_ = false;
    if (beneathChanged_) {
        releaseAndRepaint();
        return;
    }
    kept_ = false;
    watchBeneath(false);
    owner_->setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void KeptBackdrop::releaseAndRepaint() {
    kept_ = false;
    releasing_ = false;
    watchBeneath(false);
    // What lies beneath was not painted while the widget was opaque: it may have changed.
    valid_ = false;
    owner_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    owner_->update();
}

void KeptBackdrop::forget() {
    valid_ = false;
    if (kept_)
        releaseAndRepaint();
}

void KeptBackdrop::watchBeneath(bool watch) {
    for (const QPointer<QWidget>& w : std::as_const(watched_))
        if (w)
            w->removeEventFilter(this);
    watched_.clear();
    if (!watch)
        return;
    for (QWidget* w = owner_->parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.append(w);
        if (w->isWindow())
            break;
    }
}

void KeptBackdrop::paintBeneath(QPainter& painter, const QPaintEvent& event) {
    const QTransform& toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale) {
        forget();
        return;
    }
    const QRect device = toDevice.mapRect(QRectF(owner_->rect())).toAlignedRect();
    const QImage* const store = windowImage(*owner_, painter);
    if (kept_) {
        // The widget is opaque: nothing beneath it was painted, the copy stands in for it.
        // Only the part the paint reaches, copied rather than blended: the copy holds the
        // window's own pixels (a window that is translucent had this part cleared before the
        // paint), and blending them costs more than the frame's own drawing.
        const QRect part = event.rect() & owner_->rect();
        const qreal ratio = image_.devicePixelRatio();
        const QPainter::CompositionMode mode = painter.compositionMode();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(part), image_,
                          QRectF(part.x() * ratio, part.y() * ratio, part.width() * ratio,
                                 part.height() * ratio));
        painter.setCompositionMode(mode);
        // Moved in its window (a scroll, a new layout): the copy no longer matches what lies
        // beneath, which is painted again on the next frame.
        if (store && device != QRect(origin_, image_.size())) {
            forget();
            return;
        }
        if (releasing_) {
            // The motion's last frame. Qt may paint an opaque widget before the widgets beneath
            // it in the same repaint: the owner turns transparent once the repaint is over.
            QMetaObject::invokeMethod(
                this, [this] { finishRelease(); }, Qt::QueuedConnection);
        }
        return;
    }
    // The window beneath the widget was painted again where this paint reaches: the copy takes
    // those pixels, before the widget draws over them.
    if (!store || owner_->testAttribute(Qt::WA_OpaquePaintEvent) ||
        !store->rect().contains(device) || hasOpaqueInside(*owner_)) {
        valid_ = false;
        return;
    }
    const bool whole = (QRegion(owner_->rect()) - event.region()).isEmpty();
    const bool same = device == QRect(origin_, image_.size()) && image_.format() == store->format();
    // Parts of a copy are only taken at whole device pixels per point.
    const bool wholePixels = toDevice.m11() == std::round(toDevice.m11()) &&
                             toDevice.m22() == std::round(toDevice.m22());
    if (!same || !wholePixels) {
        if (!whole) {
            valid_ = false;
            return;
        }
        if (image_.size() != device.size() || image_.format() != store->format())
            image_ = QImage(device.size(), store->format());
        origin_ = device.topLeft();
        copyFrom(*store, device);
        valid_ = true;
    } else {
        for (const QRect& r : event.region())
            copyFrom(*store, toDevice.mapRect(QRectF(r)).toAlignedRect() & device);
        valid_ = valid_ || whole;
    }
    image_.setDevicePixelRatio(store->devicePixelRatio());
    if (moving_ && valid_)
        keep();
}

void KeptBackdrop::copyFrom(const QImage& store, const QRect& device) {
    if (device.isEmpty())
        return;
    const qsizetype bytes = qsizetype(store.depth() / 8);
    const size_t row = size_t(device.width() * bytes);
    for (int y = device.top(); y <= device.bottom(); ++y)
        std::memcpy(image_.scanLine(y - origin_.y()) + (device.left() - origin_.x()) * bytes,
                    store.constScanLine(y) + device.left() * bytes, row);
}

bool KeptBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != owner_) {
        // A widget beneath painted at or next to the owner (its paint leaves out the opaque
        // owner itself): what lies beneath may have changed.
        if (kept_ && !beneathChanged_ && event->type() == QEvent::Paint) {
            auto* const beneath = static_cast<QWidget*>(watched);
            const QRect mine(owner_->mapTo(beneath, QPoint(0, 0)), owner_->size());
            if (static_cast<QPaintEvent*>(event)->region().intersects(mine.adjusted(-1, -1, 1, 1)))
                beneathChanged_ = true;
        }
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ScreenChangeInternal:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
            forget();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace velnor::ui
