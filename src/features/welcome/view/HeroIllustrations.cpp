// The hero's illustrations, one for each page of the welcome: the logo, the hardware figures
// and wave, the intelligence rings, the remote devices, the storage ring and the sign-in card.

#include <QConicalGradient>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "features/welcome/view/HeroComposition.h"
#include "features/welcome/view/HeroDrawing.h"
#include "kit/KitColors.h"
#include "kit/SoftTile.h"
#include "kit/TextColors.h"
#include "kit/VelnorLogo.h"
#include "platform/gui/Symbols.h"

namespace velnor::ui {

using namespace herodraw;

namespace {

// Both paintHardware and paintStorage measure this font's height before placing their figure under
// the caption, so a change of size here moves both centred stacks.
QFont captionFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(8);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.8);
    return f;
}

// Words and figures on the disc in their readable form there, for the style's appearance.
QColor readableOnDisc(const QColor& color, const QFont& font, const HeroStyle& style) {
    // The style already holds one appearance's colours, so the same ink and the same disc fill
    // both halves of their pairs; whichever half resolve() picks for isDark, the text is judged
    // against the disc really drawn.
    const theme::Color ink = theme::rgbaComponents(color);
    const theme::Color disc = theme::rgbaComponents(style.discFill);
    return textColorPair(theme::ColorPair(ink, ink), font, theme::ColorPair(disc, disc))
        .resolve(style.isDark)
        .toQColor();
}

}  // namespace

// The painters leave their pen, brush and font set on p, so each one sets what it needs before it
// draws. There is no default case: a new HeroKind draws nothing until it gets a case here.
void HeroComposition::paintIllustration(QPainter& p, HeroKind kind) {
    switch (kind) {
        case HeroKind::brand:
            paintBrand(p);
            break;
        case HeroKind::hardware:
            paintHardware(p);
            break;
        case HeroKind::intelligence:
            paintIntelligence(p);
            break;
        case HeroKind::remote:
            paintRemote(p);
            break;
        case HeroKind::storage:
            paintStorage(p);
            break;
        case HeroKind::signin:
            paintSignIn(p);
            break;
    }
}

void HeroComposition::paintBrand(QPainter& p) {
    constexpr double kHeight = 78;
    // The frame and the line width both come from the one height, so changing kHeight keeps the
    // stroke in proportion to the outline.
    const QSizeF frame = logoFrameSize(kHeight);
    const QRectF box = centredBox(frame.width(), frame.height());
    QPen pen(style_.anchor, logoLineWidth(kHeight));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(VelnorWaveformShape().path(box));
}

void HeroComposition::paintHardware(QPainter& p) {
    const QFont caption = captionFont();
    const QColor secondary =
        readableOnDisc(secondaryLabelColor().toQColor(style_.isDark), caption, style_);
    const double captionH = QFontMetricsF(caption).height();
    const double figureH = loadFigure_.lineHeight();
    constexpr double kWaveH = 28;
    constexpr double kWaveW = 110;
    // The three rows and their two gaps are centred as one block. With a caption of 10 and a
    // figure of 30 the total is 10 + 6 + 30 + 6 + 28 = 80, so y starts 40 above kCentre and then
    // moves down row by row.
    const double total = captionH + 6 + figureH + 6 + kWaveH;
    double y = kCentre.y() - total / 2;

    p.setFont(caption);
    p.setPen(secondary);
    p.drawText(QRectF(kCentre.x() - 65, y, 130, captionH), Qt::AlignCenter,
               QStringLiteral("CPU LOAD"));
    y += captionH + 6;
    p.setPen(readableOnDisc(style_.anchor, loadFigure_.font(), style_));
    loadFigure_.paint(p, QRectF(kCentre.x() - 65, y, 130, figureH), Qt::AlignHCenter,
                      loadFigureProgress());
    y += figureH + 6;

    // The wave is rebuilt from its points on every frame.
    const QRectF canvas(kCentre.x() - kWaveW / 2, y, kWaveW, kWaveH);
    // The points are relative to the canvas, hence the shift by its top left corner. The path
    // starts at points.front(), so the list must hold at least one point.
    const QList<QPointF> points = welcome::wavePoints(canvas.width(), canvas.height(), t_);
    QPainterPath path(points.front() + canvas.topLeft());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i] + canvas.topLeft());
    // The gradient is tied to the canvas and not to the path: the colours stay where they are
    // while the wave moves through them.
    QLinearGradient shade(canvas.topLeft(), canvas.topRight());
    shade.setColorAt(0, style_.anchor);
    shade.setColorAt(1, style_.load);
    QPen pen(QBrush(shade), 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void HeroComposition::paintIntelligence(QPainter& p) {
    const bool dark = style_.isDark;
    // The gradient is fully clear at radius 60 while the ellipse reaches 65, so the ellipse's own
    // edge cannot show as a rim.
    QRadialGradient glow(kCentre, 60);
    glow.setColorAt(0, withOpacity(style_.anchor, dark ? 0.3 : 0.18));
    glow.setColorAt(1, withOpacity(style_.anchor, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centredBox(130, 130));

    // Moving the origin to kCentre before rotating makes the ring and its gradient turn about
    // their own middle. The restore afterwards keeps the sparkle upright and lets it use kCentre
    // again.
    p.save();
    p.translate(kCentre);
    p.rotate(welcome::intelligenceRingAngle(t_));
    QConicalGradient sweep(QPointF(0, 0), 0);
    // The first and last stops share a colour, so the sweep closes without a seam. The pattern
    // repeats every half turn: anchor at 0 and 0.5, load at 0.25 and 0.75.
    sweep.setColorAt(0, style_.anchor);
    sweep.setColorAt(0.25, style_.load);
    sweep.setColorAt(0.5, style_.anchor);
    sweep.setColorAt(0.75, style_.load);
    sweep.setColorAt(1, style_.anchor);
    QPen ring(QBrush(sweep), 2.4);
    ring.setCapStyle(Qt::RoundCap);
    ring.setJoinStyle(Qt::MiterJoin);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(-59, -59, 118, 118));
    p.restore();

    const QString glyph(platform::Symbols::glyph(QStringLiteral("sparkles")));
    const QRectF box = centredBox(80, 80);
    if (dark) {
        const double scale = pixelScale(p);
        // The blur is redone only when the pixel scale changes. The glow is white whatever the
        // style's colours are, so a new anchor colour does not make the picture stale.
        if (sparkleGlow_.isNull() || std::abs(sparkleGlow_.devicePixelRatio() - scale) > 1e-3) {
            // Room for the blur to fade out on each side, in device pixels. At scale 2 the pad is
            // 18 + 2 = 20 and the side 160 + 40 = 200 pixels, which is drawn 100 points wide.
            const int pad = int(std::ceil(6 * 1.5 * scale)) + 2;
            const int side = int(std::ceil(80 * scale)) + 2 * pad;
            QImage mask(side, side, QImage::Format_Alpha8);
            mask.fill(0);
            {
                // The inner block ends this painter before the blur works on the mask's pixels.
                // The font is multiplied by the scale because the mask is measured in pixels, not
                // points.
                QPainter m(&mask);
                m.setRenderHint(QPainter::TextAntialiasing);
                m.setFont(platform::Symbols::font(46 * scale));
                // An Alpha8 image keeps only the alpha, so black stands for full coverage here and
                // not for a colour of the glow.
                m.setPen(Qt::black);
                m.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, glyph);
            }
            blurAlphaMask(mask, 6 * scale);
            QImage tinted(mask.size(), QImage::Format_ARGB32_Premultiplied);
            // White at 26 of 255, about a tenth opaque. DestinationIn then multiplies it by the
            // mask's alpha, so the glow is at most that strong and fades out with the blur.
            tinted.fill(QColor(255, 255, 255, 26));
            {
                QPainter t(&tinted);
                t.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                t.drawImage(0, 0, mask);
            }
            // Set only after the mask has been drawn in, so that both images match pixel for
            // pixel; the cache test above reads this ratio back on later frames.
            tinted.setDevicePixelRatio(scale);
            sparkleGlow_ = tinted;
        }
        const QSizeF size(sparkleGlow_.width() / scale, sparkleGlow_.height() / scale);
        p.drawImage(centredBox(size.width(), size.height()), sparkleGlow_);
    }
    p.setFont(platform::Symbols::font(46));
    p.setPen(style_.anchor);
    p.drawText(box, Qt::AlignCenter, glyph);
}

void HeroComposition::paintRemote(QPainter& p) {
    for (int i = 0; i < 3; ++i) {
        const double phase = welcome::ripplePhase(i, rippleT_);
        const double scale = welcome::rippleScale(phase);
        // Stroke and diameter grow by the same factor, as if the whole ring were scaled. At scale
        // 0.5 the stroke is 0.6 and the side 64.4, so the outer edge spans 65, half of 130.
        QPen pen(withOpacity(style_.anchor, welcome::rippleOpacity(phase)), 1.2 * scale);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const double side = (130 - 1.2) * scale;
        p.drawEllipse(centredBox(side, side));
    }
    // The beacon's glow does not move: one picture per style and scale.
    const double scale = pixelScale(p);
    // Only the scale is compared here, while the anchor colour is baked into the picture: a new
    // anchor shows in the glow only once beacon_ has been cleared.
    if (beacon_.isNull() || std::abs(beacon_.devicePixelRatio() - scale) > 1e-3) {
        QImage shadow = blurredDisc(30, 10, withOpacity(style_.anchor, 0.45), scale);
        shadow.setDevicePixelRatio(scale);
        beacon_ = shadow;
    }
    const QSizeF size(beacon_.width() / scale, beacon_.height() / scale);
    p.drawImage(centredBox(size.width(), size.height()), beacon_);
    const QRectF disc = centredBox(30, 30);
    // The gradient runs between the corners of the square, which the disc does not reach, so the
    // disc shows only its middle part, from about 15 to 85 percent.
    QLinearGradient fill(disc.topLeft(), disc.bottomRight());
    fill.setColorAt(0, style_.anchor);
    fill.setColorAt(1, style_.load);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(disc);
    QFont symbol = platform::Symbols::font(15);
    p.setFont(symbol);
    p.setPen(Qt::white);
    p.drawText(disc, Qt::AlignCenter,
               QString(platform::Symbols::glyph(QStringLiteral("dot.radiowaves.left.and.right"))));
}

void HeroComposition::paintStorage(QPainter& p) {
    const bool dark = style_.isDark;
    const QRectF ring = centredBox(116, 116);
    QPen track(withOpacity(style_.anchor, dark ? 0.22 : 0.13), 7);
    track.setCapStyle(Qt::FlatCap);
    p.setPen(track);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);

    const double progress = std::clamp(storageProgress_, 0.0, 1.0);
    // Round caps reach 3.5 past each end of the arc, so even a tiny share shows as a dot; at 0 the
    // arc is skipped and the track stays bare. Angles count in sixteenths of a degree and run
    // anticlockwise when positive: a progress of 0.25 gives a span of -1440, a quarter turn
    // clockwise.
    if (progress > 0) {
        QLinearGradient shade(ring.topLeft(), ring.bottomRight());
        shade.setColorAt(0, style_.anchor);
        shade.setColorAt(1, style_.load);
        QPen fill(QBrush(shade), 7);
        fill.setCapStyle(Qt::RoundCap);
        fill.setJoinStyle(Qt::MiterJoin);
        p.setPen(fill);
        // From 12 o'clock, clockwise.
        p.drawArc(ring, 90 * 16, -int(std::lround(progress * 360 * 16)));
    }

    const QFont caption = captionFont();
    const double captionH = QFontMetricsF(caption).height();
    const double figureH = usedFigure_.lineHeight();
    // Caption, gap and figure are centred as one block inside the ring, with heights taken from
    // the fonts so that the block stays centred if either font changes.
    const double total = captionH + 2 + figureH;
    const double y = kCentre.y() - total / 2;
    p.setFont(caption);
    p.setPen(readableOnDisc(secondaryLabelColor().toQColor(dark), caption, style_));
    p.drawText(QRectF(kCentre.x() - 50, y, 100, captionH), Qt::AlignCenter, QStringLiteral("USED"));
    p.setPen(readableOnDisc(style_.anchor, usedFigure_.font(), style_));
    usedFigure_.paint(p, QRectF(kCentre.x() - 50, y + captionH + 2, 100, figureH), Qt::AlignHCenter,
                      usedFigureProgress());
}

void HeroComposition::paintSignIn(QPainter& p) {
    // A person with a cloud at their side: the symbol font has no such glyph, so the cloud is
    // laid over the person's lower right as a badge, cut free by a ring of the disc's colour.
    auto glyphPath = [](const QString& name, double size, QPointF centre) {
        const QFont font = platform::Symbols::font(size);
        const QString glyph(platform::Symbols::glyph(name));
        // Centres the glyph by its ink instead of its advance and line height. addText takes the
        // baseline's start, so with ink centred at (20, -18) a target of (100, 100) puts that
        // start at (80, 118).
        const QRectF bounds = QFontMetricsF(font).tightBoundingRect(glyph);
        QPainterPath path;
        path.addText(centre.x() - bounds.center().x(), centre.y() - bounds.center().y(), font,
                     glyph);
        return path;
    };
    const QPainterPath person =
        glyphPath(QStringLiteral("person.fill"), 58, kCentre - QPointF(6, 4));
    const QPainterPath cloud = glyphPath(QStringLiteral("icloud"), 30, kCentre + QPointF(17, 15));
    // One box around both shapes gives them a single gradient, so the cloud continues the person's
    // colours instead of starting its own sweep.
    const QRectF box = person.boundingRect().united(cloud.boundingRect());
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, style_.anchor);
    fill.setColorAt(1, style_.load);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(person);
    // Half of the 5 wide stroke falls outside the cloud's outline, clearing 2.5 of the person
    // around it. This has to come after the person and before the cloud's final fill, which covers
    // the inner half of the stroke again.
    QPen cut(style_.discFill, 5);
    cut.setJoinStyle(Qt::RoundJoin);
    p.setPen(cut);
    p.setBrush(style_.discFill);
    p.drawPath(cloud);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(cloud);
}

}  // namespace velnor::ui
