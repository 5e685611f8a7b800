#include "kit/RollingFigure.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "kit/KitColors.h"
#include "kit/OnScreen.h"
#include "kit/TextColors.h"

namespace velnor::ui {

namespace {

// Glyphs fainter than this are gone.
constexpr double kGoneOpacity = 0.02;
// At most this many leaving glyphs are kept when rolls pile up (the faintest go first).
constexpr size_t kMaxLeaving = 32;

}  // namespace

// ---- FigureRoll ---------------------------------------------------------------------------------

FigureRoll::FigureRoll(const QFont& font) : font_(figureFont(font)), metrics_(font_) {}

void FigureRoll::setFont(const QFont& font) {
    const QFont f = figureFont(font);
    if (f == font_)
        return;
    font_ = f;
    metrics_ = FigureMetrics(font_);
    glyphCache_.clear();
    jumpTo(text_);
}

std::vector<FigureRoll::Glyph> FigureRoll::layout(const QString& text) const {
    std::vector<Glyph> out;
    out.reserve(size_t(text.size()));
    double x = 0;
    for (const QChar c : text) {
        out.push_back(Glyph{c, x, x, 0, 0, 1, 1, metrics_.glyphOffset(c)});
        x += metrics_.advance(c);
    }
    return out;
}

double FigureRoll::slideDistance() const {
    // Far enough for a character to leave the figure's line, which its ink marks.
    return std::max(1.0, metrics_.ascent() * 0.9);
}

void FigureRoll::jumpTo(const QString& text) {
    text_ = text;
    glyphs_ = layout(text);
    leaving_.clear();
    fromWidth_ = toWidth_ = metrics_.width(text);
    rolling_ = false;
}

void FigureRoll::settle() {
    // The glyphs coming in or staying already end where the text lays them out.
    for (Glyph& g : glyphs_) {
        g.fromX = g.toX;
        g.fromY = g.toY;
        g.fromA = g.toA;
    }
    leaving_.clear();
    fromWidth_ = toWidth_;
    rolling_ = false;
}

void FigureRoll::rollTo(const QString& text, double progress) {
    const double q = std::clamp(progress, 0.0, 1.0);
    // Counting up: a newcomer rises from below the line (a positive lift is down) and the
    // character it replaces leaves over the top.
    const double enter = slideDistance();
    const double leave = -enter;

    // What is on screen now becomes the start of everything that moves from here.
    std::vector<Glyph> leaving;
    leaving.reserve(leaving_.size() + glyphs_.size());
    for (const Glyph& g : leaving_) {
        const double a = g.a(q);
        if (a > kGoneOpacity)
            leaving.push_back(Glyph{g.ch, g.x(q), g.x(q), g.y(q), g.toY, a, 0, g.offset});
    }
    std::vector<Glyph> next = layout(text);
    // Characters are paired from the end of the texts: units stay with units, ones with ones.
    auto oldIt = glyphs_.rbegin();
    for (auto it = next.rbegin(); it != next.rend(); ++it) {
        Glyph& n = *it;
        if (oldIt == glyphs_.rend()) {
            // A new leading character comes in where it will stay.
            n.fromY = enter;
            n.fromA = 0;
            continue;
        }
        const Glyph& o = *oldIt++;
        const double x = o.x(q);
        if (o.ch == n.ch) {
            // The same character goes on from where it is drawn.
            n.fromX = x;
            n.fromY = o.y(q);
            n.fromA = o.a(q);
            continue;
        }
        const double a = o.a(q);
        if (a > kGoneOpacity)
            leaving.push_back(Glyph{o.ch, x, n.toX, o.y(q), leave, a, 0, o.offset});
        n.fromX = x;
        n.fromY = enter;
        n.fromA = 0;
    }
    // Characters the shorter text no longer has leave from where they are.
    for (; oldIt != glyphs_.rend(); ++oldIt) {
        const Glyph& o = *oldIt;
        const double a = o.a(q);
        if (a > kGoneOpacity)
            leaving.push_back(Glyph{o.ch, o.x(q), o.x(q), o.y(q), leave, a, 0, o.offset});
    }
    startsAsDrawn_ = leaving.size() <= kMaxLeaving;
    if (leaving.size() > kMaxLeaving) {
        std::sort(leaving.begin(), leaving.end(),
                  [](const Glyph& a, const Glyph& b) { return a.fromA > b.fromA; });
        leaving.resize(kMaxLeaving);
    }
    fromWidth_ = width(q);
    toWidth_ = metrics_.width(text);
    text_ = text;
    glyphs_ = std::move(next);
    leaving_ = std::move(leaving);
    rolling_ = !leaving_.empty() || fromWidth_ != toWidth_ ||
               std::any_of(glyphs_.begin(), glyphs_.end(), [](const Glyph& g) {
                   return g.fromX != g.toX || g.fromY != g.toY || g.fromA != g.toA;
               });
    if (!rolling_)
        fromWidth_ = toWidth_;
}

std::vector<FigureRoll::GlyphState> FigureRoll::glyphsAt(double progress) const {
    const double q = rolling_ ? std::clamp(progress, 0.0, 1.0) : 1.0;
    std::vector<GlyphState> out;
    for (const Glyph& g : glyphs_)
        out.push_back(GlyphState{g.ch, g.x(q), g.y(q), g.a(q), false});
    for (const Glyph& g : leaving_)
        out.push_back(GlyphState{g.ch, g.x(q), g.y(q), g.a(q), true});
    return out;
}

double FigureRoll::width(double progress) const {
    const double q = std::clamp(progress, 0.0, 1.0);
    return fromWidth_ + (toWidth_ - fromWidth_) * q;
}

double FigureRoll::startAt(const QRectF& box, Qt::Alignment alignment, double progress) const {
    const double w = width(progress);
    if (alignment & Qt::AlignRight)
        return box.right() - w;
    if (alignment & Qt::AlignHCenter)
        return box.left() + (box.width() - w) / 2;
    return box.left();
}

QRectF FigureRoll::changedRect(const QRectF& box, Qt::Alignment alignment, double from,
                               double to) const {
    if (!rolling_)
        return {};
    const double a = std::clamp(from, 0.0, 1.0);
    const double b = std::clamp(to, 0.0, 1.0);
    const double startA = startAt(box, alignment, a);
    const double startB = startAt(box, alignment, b);
    double left = 0, right = 0;
    bool any = false;
    auto take = [&](const Glyph& g) {
        const double xa = startA + g.x(a);
        const double xb = startB + g.x(b);
        if (xa == xb && g.y(a) == g.y(b) && g.a(a) == g.a(b))
            return;  // this character draws the same at both moments
        // Its ink where a picture of it was drawn (with a pixel for where it lands), else the
        // room a picture of it looks for ink in.
        double inkLeft = -picturePad(), inkRight = metrics_.advance(g.ch) + picturePad();
        if (const GlyphPicture* picture = keptPicture(g.ch)) {
            inkLeft = (picture->origin.x() - 1) / glyphRatio_ - picturePad();
            inkRight =
                (picture->origin.x() + picture->image.width() + 1) / glyphRatio_ - picturePad();
        }
        const double l = std::min(xa, xb) + inkLeft;
        const double r = std::max(xa, xb) + inkRight;
        left = any ? std::min(left, l) : l;
        right = any ? std::max(right, r) : r;
        any = true;
    };
    for (const Glyph& g : glyphs_)
        take(g);
    for (const Glyph& g : leaving_)
        take(g);
    if (!any)
        return {};
    const double top = box.top() + (box.height() - metrics_.height()) / 2;
    return QRectF(left, top - 1, right - left, metrics_.height() + 2);
}

namespace {

// The smallest rectangle holding every pixel of `image` that is not fully transparent (empty when
// none is). The image is premultiplied: a transparent pixel is zero.
QRect inkBounds(const QImage& image) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && row[first] == 0)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        while (row[last] == 0)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

double FigureRoll::picturePad() const {
    // Room for ink beyond the cell: an overhang grows with the font.
    return std::max(2.0, std::ceil(metrics_.height() / 4));
}

const FigureRoll::GlyphPicture* FigureRoll::keptPicture(QChar ch) const {
    for (const GlyphPicture& picture : glyphCache_)
        if (picture.ch == ch)
            return &picture;
    return nullptr;
}

const FigureRoll::GlyphPicture& FigureRoll::glyphPicture(QChar ch, const QColor& color,
                                                         qreal dpr) const {
    if (glyphColor_ != color || glyphRatio_ != dpr) {
        glyphCache_.clear();
        glyphColor_ = color;
        glyphRatio_ = dpr;
    }
    if (const GlyphPicture* kept = keptPicture(ch))
        return *kept;
    // The character drawn once at the device's resolution, as the text would draw it, with room
    // for its ink beyond the advance; then cut down to its ink, so that a frame blends no more
    // pixels than the character covers.
    const double pad = picturePad();
    const QSizeF size(metrics_.advance(ch) + 2 * pad, metrics_.height() + 2 * pad);
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    // On a whole row of device pixels, so that the picture lands where text would (text puts its
    // baseline on the nearest row).
    const int baseline = int(std::ceil((pad + metrics_.ascent()) * dpr));
    {
        QPainter g(&image);
        g.setRenderHint(QPainter::TextAntialiasing);
        g.setFont(font_);
        g.setPen(color);
        g.drawText(QPointF(pad + metrics_.glyphOffset(ch), baseline / dpr), QString(ch));
    }
    const QRect ink = inkBounds(image);
    QImage cut = ink.isEmpty() ? QImage() : image.copy(ink);
    cut.setDevicePixelRatio(dpr);
    glyphCache_.push_back({ch, std::move(cut), QPoint(ink.left(), ink.top() - baseline)});
    return glyphCache_.back();
}

void FigureRoll::paint(QPainter& p, const QRectF& box, Qt::Alignment alignment,
                       double progress) const {
    const double q = rolling_ ? std::clamp(progress, 0.0, 1.0) : 1.0;
    const double start = startAt(box, alignment, q);
    const double top = box.top() + (box.height() - metrics_.height()) / 2;
    if (q >= 1) {
        p.setFont(font_);
        drawFigureText(p, QPointF(start, top + metrics_.ascent()), text_);
        return;
    }
    const double opacity = p.opacity();
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // A roll shows on its line alone: the rows of device pixels the ink of its characters takes
    // where they settle (and took where they started), within the font's line. The room of the
    // line above and below the figures stays clear of the characters sliding in and out: what
    // is set just under or over the figure is not drawn over.
    const int baseline = int(std::floor((top + metrics_.ascent()) * dpr + 0.5));
    int lineTop = qRound((top + metrics_.height()) * dpr);
    int lineBottom = qRound(top * dpr);
    const QColor color = p.pen().color();
    for (const std::vector<Glyph>* glyphs : {&leaving_, &glyphs_})
        for (const Glyph& g : *glyphs) {
            const GlyphPicture& picture = glyphPicture(g.ch, color, dpr);
            if (picture.image.isNull())
                continue;
            lineTop = std::min(lineTop, baseline + picture.origin.y());
            lineBottom =
                std::max(lineBottom, baseline + picture.origin.y() + picture.image.height());
        }
    lineTop = std::max(lineTop, qRound(top * dpr));
    lineBottom = std::min(lineBottom, qRound((top + metrics_.height()) * dpr));
    // What this paint may change, in device pixels (a frame repaints the characters that moved
    // alone); none when painting without one (into a picture, say): then everything.
    const QPaintEngine* engine = p.paintEngine();
    const QRect repainted = engine ? engine->systemClip().boundingRect() : QRect();
    const QTransform toDevice = p.deviceTransform();
    // Each frame blits the characters drawn once, faded and moved: no text is laid out again.
    auto draw = [&](const Glyph& g) {
        const double a = g.a(q);
        if (a <= kGoneOpacity)
            return;
        const GlyphPicture& picture = glyphPicture(g.ch, color, dpr);
        if (picture.image.isNull())
            return;
        // Whole device pixels, the baseline on the row text takes; the rows off the line are cut.
        const int x = qRound((start + g.x(q) - picturePad()) * dpr) + picture.origin.x();
        const int y =
            int(std::floor((top + g.y(q) + metrics_.ascent()) * dpr + 0.5)) + picture.origin.y();
        const int from = std::max(y, lineTop);
        const int to = std::min(y + picture.image.height(), lineBottom);
        if (from >= to)
            return;
        const QRectF at(x / dpr, from / dpr, picture.image.width() / dpr, (to - from) / dpr);
        if (!repainted.isEmpty() && !toDevice.mapRect(at).intersects(repainted))
            return;
        p.setOpacity(opacity * std::min(1.0, a));
        p.drawImage(at, picture.image, QRectF(0, from - y, picture.image.width(), to - from));
    };
    for (const Glyph& g : leaving_)
        draw(g);
    for (const Glyph& g : glyphs_)
        draw(g);
    p.setOpacity(opacity);
}

// ---- RollingText --------------------------------------------------------------------------------

RollingText::RollingText(QWidget* owner, const QFont& font, std::function<QRect()> area,
                         SpringParams spring)
    : QObject(owner),
      owner_(owner),
      area_(std::move(area)),
      roll_(font),
      spring_(new SpringAnimation(
          spring, [this](double progress) { frame(progress); }, owner)),
      value_(std::nan("")) {
    spring_->jumpTo(1);
    spring_->setLiveFrames(true);
    reserved_ = roll_.reservedWidth();
    owner_->installEventFilter(this);
}

void RollingText::steer(double to, bool animate) {
    steering_ = true;
    if (animate)
        spring_->animateTo(to);
    else
        spring_->jumpTo(to);
    steering_ = false;
}

void RollingText::takeReservedWidth() {
    if (reserved_ == roll_.reservedWidth())
        return;
    reserved_ = roll_.reservedWidth();
    emit reservedWidthChanged();
}

void RollingText::showSettled() {
    drawn_ = 1;
    wholeOnFrame_ = false;
    takeReservedWidth();
    repaintOwner();
}

void RollingText::setFont(const QFont& font) {
    steer(1, false);
    roll_.setFont(font);
    showSettled();
}

void RollingText::setText(const QString& text) {
    value_ = std::nan("");
    if (text == roll_.text() && !roll_.isRolling())
        return;
    steer(1, false);
    roll_.jumpTo(text);
    showSettled();
}

void RollingText::setFigure(double value, const QString& text) {
    const double previous = value_;
    if (!std::isfinite(value)) {
        // The formatter's own placeholder for it ("—", or a rate's zero); no roll.
        setText(text.isEmpty() ? kFigurePlaceholder : text);
        return;
    }
    if (text == roll_.text()) {
        value_ = value;
        return;
    }
    // From the placeholder (or nothing yet) there is no number to roll from.
    if (!std::isfinite(previous) || reduceMotion(*owner_) || !isOnScreen(owner_)) {
        setText(text);
        value_ = value;
        return;
    }
    value_ = value;
    // A roll starts from what is drawn. Its frames draw the characters' pictures, the settled
    // figure its text: the start and the end of a roll repaint the whole figure, the frames
    // between them what moved. The start looks as the figure does now, so its repaint waits for
    // the roll's first frame and goes out with the other figures' frames.
    const bool fromFrames = roll_.isRolling() && painted_;
    roll_.rollTo(text, progress());
    steer(roll_.isRolling() ? 0 : 1, false);
    drawn_ = roll_.isRolling() ? 0 : 1;
    takeReservedWidth();
    if (!roll_.isRolling())
        repaintOwner();
    else if (!fromFrames || !roll_.startsAsDrawn())
        wholeOnFrame_ = true;
    if (roll_.isRolling()) {
        spring_->setPixelsPerUnit(slidePixels());
        steer(1, true);
    }
}

bool RollingText::isRolling() const {
    return roll_.isRolling();
}

double RollingText::progress() const {
    return roll_.isRolling() ? drawn_ : 1.0;
}

void RollingText::settle() {
    if (!roll_.isRolling())
        return;
    steer(1, false);
    frame(1);
}

double RollingText::slidePixels() const {
    return roll_.slideDistance() * pixelRatio_.of(*owner_);
}

double RollingText::drawnProgress(double progress) const {
    if (progress >= 1)
        return 1;
    // Glyphs land on whole device pixels: a step that moves none of them changes only the fades,
    // by less than a pixel's share of the slide, which nobody sees. Each pixel is taken as the
    // spring enters it, so the last one is drawn once the spring is within a pixel of the end:
    // the rest of its tail would draw the same picture and only keep the clock awake.
    const double steps = std::ceil(slidePixels());
    return std::ceil(std::clamp(progress, 0.0, 1.0) * steps - 1e-9) / steps;
}

QRect RollingText::movedPart(double from, double to) const {
    QRect moved = roll_.changedRect(paintedBox_, paintedAlignment_, from, to).toAlignedRect();
    const QRect bounds = area_ ? area_() : owner_->rect();
    // While the width eases, whatever the owner lays out beside the figure moves with it: from
    // the figure to the end of the area for a figure set at its left, else the whole area.
    if (!moved.isEmpty() && roll_.width(from) != roll_.width(to)) {
        const bool atLeft = !(paintedAlignment_ & (Qt::AlignRight | Qt::AlignHCenter));
        moved = atLeft ? QRect(QPoint(moved.left(), bounds.top()), bounds.bottomRight()) : bounds;
    }
    return moved & bounds;
}

bool RollingText::fitsSettled() const {
    return roll_.width(1) <= paintedBox_.width() + 0.5;
}

void RollingText::frame(double progress) {
    if (steering_ || !roll_.isRolling())
        return;
    const double drawn = drawnProgress(progress);
    if (drawn >= 1) {
        // Settled: the leaving characters are gone and the figure takes its own width, drawn as
        // its text again. The spring's tail would draw the same picture: it ends here.
        roll_.settle();
        steer(1, false);
        showSettled();
        return;
    }
    if (drawn == drawn_)
        return;
    const double before = drawn_;
    drawn_ = drawn;
    // Off screen nothing is drawn; the live clock ends the spring on its next frame.
    if (!spring_->isOwnerOnScreen())
        return;
    // Only the characters that moved since the last frame are drawn again.
    const bool whole = std::exchange(wholeOnFrame_, false) || !painted_;
    if (!whole) {
        const QRect moved = movedPart(before, drawn);
        if (!moved.isEmpty())
            owner_->update(moved);
        return;
    }
    repaintOwner();
}

void RollingText::repaintOwner() {
    if (area_)
        owner_->update(area_());
    else
        owner_->update();
}

void RollingText::paint(QPainter& p, const QRectF& box, Qt::Alignment alignment) const {
    // A frame repaints only what moved: drawn in another colour than last time (a new palette,
    // a status that changed), the rest of the figure is repainted too.
    const QColor color = p.pen().color();
    if (painted_ && color != paintedColor_)
        const_cast<RollingText*>(this)->repaintOwner();
    paintedColor_ = color;
    // Drawn through a transform (a pressed row scaled down, a picture of the widget), the box is
    // not where the owner's pixels are: frames then repaint the whole area.
    painted_ = p.transform().isIdentity();
    paintedBox_ = box;
    paintedAlignment_ = alignment;
    if (!roll_.isRolling() && !fitsSettled()) {
        // Settled in too little room: the text cut with an ellipsis.
        if (elidedWidth_ != box.width() || elidedFrom_ != roll_.text()) {
            elided_ = QFontMetricsF(roll_.font())
                          .elidedText(roll_.text(), Qt::ElideRight, box.width() + 0.5);
            elidedWidth_ = box.width();
            elidedFrom_ = roll_.text();
        }
        p.setFont(roll_.font());
        drawFigureText(p, box, alignment | Qt::AlignVCenter, elided_);
        return;
    }
    roll_.paint(p, box, alignment, progress());
}

bool RollingText::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_) {
        if (event->type() == QEvent::Hide)
            settle();
        else if (RememberedPixelRatio::mayChange(event))
            pixelRatio_.forget();
    }
    return QObject::eventFilter(watched, event);
}

// ---- RollingFigure ------------------------------------------------------------------------------

RollingFigure::RollingFigure(const QFont& font, const theme::ColorPair& color, QWidget* parent)
    : QWidget(parent), text_(new RollingText(this, font)), color_(color) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(text_, &RollingText::reservedWidthChanged, this, [this] { updateGeometry(); });
}

void RollingFigure::setColor(const theme::ColorPair& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void RollingFigure::setTextFont(const QFont& font) {
    text_->setFont(font);
    updateGeometry();
}

QSize RollingFigure::sizeHint() const {
    return QSize(int(std::ceil(text_->reservedWidth())), int(std::ceil(text_->lineHeight())));
}

void RollingFigure::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(textColor(*this, color_, text_->font()));
    text_->paint(p, QRectF(rect()), Qt::AlignLeft);
}

}  // namespace velnor::ui
