#pragma once

// A number that rolls to its new value: the characters that changed slide out and their
// successors slide in while they fade, always counting up (the new ones come in from below and
// the old ones leave upwards, whether the value rose or fell), the ones that stayed keep still, and
// a figure that gains or loses a digit eases to its new width. The roll follows a critically damped
// spring of response 0.3 s on the live frame clock. Reduce motion, a figure nobody can see and a
// value that is not a number take the new text at once; a roll interrupted by another value goes on
// from what is drawn at that moment.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "kit/FigureText.h"
#include "kit/PixelRatio.h"
#include "kit/Spring.h"
#include "theme/Color.h"

class QPaintEvent;

namespace velnor::ui {

// What a figure shows for a value that is not a number (or infinite).
inline const QString kFigurePlaceholder = QStringLiteral("\u2014");
// The spring of a rolling figure.
inline constexpr SpringParams kFigureSpring{0.3, 1.0};

// The glyphs of one figure, settled or in a roll: where each one is, how far it has come and how
// opaque it is at a given progress of the roll (0 at its start, 1 settled). Laid out as figures
// (digits of one advance, see FigureText.h). A painter helper: whoever owns it drives the
// progress and repaints.
class FigureRoll {
public:
    explicit FigureRoll(const QFont& font = QFont());

    const QFont& font() const { return font_; }
    // A new font lays the target out again and drops any roll.
    void setFont(const QFont& font);
    // The text the figure settles on.
    const QString& text() const { return text_; }
    // Shows `text` at once.
    void jumpTo(const QString& text);
    // Ends a roll where it settles (as jumpTo(text()) without laying the text out again).
    void settle();
    // Starts a roll to `text` from what is drawn at `progress` of the roll under way (or of the
    // settled figure): the characters that change leave upwards and their successors come up
    // from below.
    void rollTo(const QString& text, double progress);
    // Whether the last roll started from exactly what was drawn (not when rolls piled up so high
    // that the faintest leaving characters were dropped).
    bool startsAsDrawn() const { return startsAsDrawn_; }
    // Whether anything moves between progress 0 and 1.
    bool isRolling() const { return rolling_; }

    // The width of the text drawn at `progress`, easing between the old and the new width.
    double width(double progress) const;
    // The room the figure needs during the whole roll: the wider of its two ends.
    double reservedWidth() const { return std::max(fromWidth_, toWidth_); }
    // The height of its line.
    double lineHeight() const { return metrics_.height(); }
    // How far a character slides (pixels).
    double slideDistance() const;

    // Where each character is drawn at `progress`: its cell's left edge from the start of the
    // text, its lift off the baseline (negative is up), its opacity and whether it is on its way
    // out. The characters coming in or staying come in the order of the text, then those leaving.
    struct GlyphState {
        QChar ch;
        double x;
        double y;
        double opacity;
        bool leaving;
    };
    std::vector<GlyphState> glyphsAt(double progress) const;

    // Draws the figure at `progress` in the painter's pen on one line in `box` (vertically
    // centred), aligned as `alignment` says. A roll is clipped to the figure's line: the rows its
    // characters' ink takes settled, at either end of the roll.
    void paint(QPainter& p, const QRectF& box, Qt::Alignment alignment, double progress) const;
    // The part of `box` (painted as paint() would) that differs between progress `from` and
    // `to`: the characters that move or fade; empty when nothing does.
    QRectF changedRect(const QRectF& box, Qt::Alignment alignment, double from, double to) const;

private:
    // One character: its cell's left edge from the start of the text, its lift off the baseline
    // (up is negative) and its opacity, at the start and at the end of the roll.
    struct Glyph {
        QChar ch;
        double fromX, toX;
        double fromY, toY;
        double fromA, toA;
        double offset;  // from the cell's edge to the glyph's origin
        double x(double q) const { return fromX + (toX - fromX) * q; }
        double y(double q) const { return fromY + (toY - fromY) * q; }
        double a(double q) const { return fromA + (toA - fromA) * q; }
    };
    // The settled glyphs of `text`, in its order.
    std::vector<Glyph> layout(const QString& text) const;
    double startAt(const QRectF& box, Qt::Alignment alignment, double progress) const;
    // A character drawn once in `color` for the device's pixel ratio, kept while both stay: the
    // picture holds its ink alone (with its anti-aliasing); `origin` is where its top-left lies
    // from the left edge of the character's padded cell and from its baseline (device pixels).
    struct GlyphPicture {
        QChar ch;
        QImage image;
        QPoint origin;
    };
    const GlyphPicture& glyphPicture(QChar ch, const QColor& color, qreal dpr) const;
    // The picture of `ch` kept now (in the colour and pixel ratio last drawn), if any.
    const GlyphPicture* keptPicture(QChar ch) const;
    // The room around a character's cell where its picture looks for ink.
    double picturePad() const;

    QFont font_;
    FigureMetrics metrics_;
    QString text_;
    // The glyphs the roll brings in or keeps, in the order of the text; then those leaving.
    std::vector<Glyph> glyphs_;
    std::vector<Glyph> leaving_;
    double fromWidth_ = 0;
    double toWidth_ = 0;
    bool rolling_ = false;
    bool startsAsDrawn_ = true;
    mutable std::vector<GlyphPicture> glyphCache_;
    mutable QColor glyphColor_;
    mutable qreal glyphRatio_ = 0;
};

// A FigureRoll driven for a widget that draws it: new values start rolls on the shared live
// frame clock, each frame repaints the part of the widget the figure lies in, and the widget
// hears when the room the figure needs changes. Lives as a child of the widget.
class RollingText final : public QObject {
    Q_OBJECT
public:
    // `area` gives the rectangle of `owner` to repaint on a frame (the whole widget without one).
    explicit RollingText(QWidget* owner, const QFont& font, std::function<QRect()> area = {},
                         SpringParams spring = kFigureSpring);

    void setFont(const QFont& font);
    const QFont& font() const { return roll_.font(); }
    // A new figure: `text` is `value` written out. The characters that changed roll up, whichever
    // way the value went. A value that is not finite shows `text`
    // (the formatter's placeholder; kFigurePlaceholder when empty) at once, and the next figure
    // comes without a roll too. Jumps under reduce motion and off screen.
    void setFigure(double value, const QString& text);
    // Text that is no figure of a value (a word in the figure's place): shown at once.
    void setText(const QString& text);
    const QString& text() const { return roll_.text(); }

    bool isRolling() const;
    // Ends a roll at once on its last value.
    void settle();
    // The roll's progress as drawn now (1 when settled).
    double progress() const;
    // The room to reserve now: the roll's wider end while it runs, the text's width otherwise.
    double reservedWidth() const { return roll_.reservedWidth(); }
    double lineHeight() const { return roll_.lineHeight(); }
    const FigureRoll& roll() const { return roll_; }

    // Draws the figure in `box`, given in the owner's coordinates, in the painter's pen: all an
    // owner does. The frames repaint the part of the owner that changes: the characters that
    // move; while the width eases, whatever the owner lays out beside the figure too (from the
    // figure to the end of the area when the figure is set at its left, else the whole area); the
    // whole area when the figure is drawn in another colour than before. A settled figure too
    // wide for `box` is cut with an ellipsis.
    void paint(QPainter& p, const QRectF& box, Qt::Alignment alignment) const;

signals:
    // The room the figure needs changed: the owner asks its layout again.
    void reservedWidthChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frame(double progress);
    // Moves the spring without hearing its step.
    void steer(double to, bool animate);
    void takeReservedWidth();
    void repaintOwner();
    // The part of the owner that differs between progress `from` and `to` of the roll drawn
    // where the owner last drew it.
    QRect movedPart(double from, double to) const;
    // Whether the settled figure fits where the owner last drew it (else it is drawn elided).
    bool fitsSettled() const;
    // Shows the text the figure holds, settled: its width taken, its area repainted.
    void showSettled();
    // How far a character slides, in device pixels.
    double slidePixels() const;
    // Progress taken up to the next whole device pixel of the slide: frames that would move no
    // glyph draw nothing, and the roll has settled once the spring is within its last pixel.
    double drawnProgress(double progress) const;

    QWidget* owner_;
    std::function<QRect()> area_;
    FigureRoll roll_;
    SpringAnimation* spring_;
    RememberedPixelRatio pixelRatio_;
    double value_;
    double drawn_ = 1;
    double reserved_ = 0;
    bool steering_ = false;
    // The next frame repaints the whole figure (the first of a roll that changes how it is drawn).
    bool wholeOnFrame_ = false;
    // Where and how the owner last drew the figure.
    mutable bool painted_ = false;
    mutable QRectF paintedBox_;
    mutable Qt::Alignment paintedAlignment_;
    mutable QColor paintedColor_;
    // The settled text cut to the width it was last drawn in.
    mutable QString elided_;
    mutable QString elidedFrom_;
    mutable double elidedWidth_ = -1;
};

// A figure on its own: one line of a rolling number in a colour pair (drawn in its readable text
// form), sized to its text.
class RollingFigure : public QWidget {
    Q_OBJECT
public:
    RollingFigure(const QFont& font, const theme::ColorPair& color, QWidget* parent = nullptr);

    void setFigure(double value, const QString& text) { text_->setFigure(value, text); }
    void setText(const QString& text) { text_->setText(text); }
    const QString& text() const { return text_->text(); }
    void setColor(const theme::ColorPair& color);
    void setTextFont(const QFont& font);
    RollingText& rolling() { return *text_; }
    const RollingText& rolling() const { return *text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RollingText* text_;
    theme::ColorPair color_;
};

}  // namespace velnor::ui
