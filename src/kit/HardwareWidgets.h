#pragma once

// Small painted pieces of the hardware pages: tinted text lines, symbols, capsules, icon badges
// and hairlines. Colours are resolved at paint time, so a change of appearance or palette needs
// only a repaint.

#include <QFont>
#include <QLabel>
#include <QWidget>
#include <optional>

#include "kit/SymbolView.h"
#include "kit/WrappingText.h"
#include "theme/Color.h"

class QPainter;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui::hw {

// Text sizes of the named styles, in device-independent pixels.
namespace font {
inline constexpr double kCaption2 = 11;
inline constexpr double kCaption = 12;
inline constexpr double kSubheadline = 12;
inline constexpr double kCallout = 13;
inline constexpr double kHeadline = 13;
inline constexpr double kTitle3 = 15;
inline constexpr double kTitle2 = 18;
// The system font at a pixel size and weight; `letterSpacing` in pixels.
QFont make(double px, QFont::Weight weight = QFont::Normal, double letterSpacing = 0,
           bool rounded = false);
}  // namespace font

// A colour: a theme key's (resolved through the theme store at paint time), the primary or
// secondary text colour, or a fixed pair; at an extra opacity.
struct Tint {
    enum class Kind { themeKey, primary, secondary, tertiary, fixed };
    Kind kind = Kind::primary;
    QString key;
    theme::ColorPair fixed;
    double opacity = 1;

    static Tint themed(const QString& key, double opacity = 1) {
        return {Kind::themeKey, key, {}, opacity};
    }
    static Tint primary() { return {Kind::primary, {}, {}, 1}; }
    static Tint secondary(double opacity = 1) { return {Kind::secondary, {}, {}, opacity}; }
    static Tint tertiary() { return {Kind::tertiary, {}, {}, 1}; }
    static Tint of(const theme::ColorPair& pair, double opacity = 1) {
        return {Kind::fixed, {}, pair, opacity};
    }
    Tint withOpacity(double o) const {
        Tint t = *this;
        t.opacity = o;
        return t;
    }
    QColor resolve(const QWidget& widget, const theme::ThemeService* theme) const;
    // The colour text in `font` is drawn in: a status or accent colour in its readable form (on
    // `backdrop`, or on any surface of the kit).
    QColor resolveText(const QWidget& widget, const theme::ThemeService* theme, const QFont& font,
                       const std::optional<theme::ColorPair>& backdrop = std::nullopt) const;
    // The same on a capsule of this tint at `fillOpacity` laid on `surface` (a card without one).
    QColor resolveTextOnOwnTint(
        const QWidget& widget, const theme::ThemeService* theme, const QFont& font,
        double fillOpacity, const std::optional<theme::ColorPair>& surface = std::nullopt) const;

private:
    theme::ColorPair pair(const theme::ThemeService* theme, double* extra) const;
};

// One line of text as TextLine draws it in `area`: the font shrunk no further than
// `minimumScale` of its size until the text fits, then the text cut. For widgets that paint
// several texts themselves.
void paintTextLine(QPainter& painter, const QRectF& area, const QString& text, const QFont& font,
                   const QColor& color, Qt::Alignment alignment, double minimumScale = 1,
                   Qt::TextElideMode elide = Qt::ElideRight);
// The natural size of one line of text as TextLine measures it.
QSize textLineSize(const QString& text, const QFont& font);

// A run of text in a tint. One line by default: when it does not fit it first shrinks down to
// `minimumScale` of its size, then is cut (at the end or in the middle). With wrapping on it
// flows over as many lines as it needs (or `maxLines`), reserving `reservedLines`, as a
// wrapping text that breaks words too long for a line.
class TextLine : public WrappingText {
    Q_OBJECT
public:
    TextLine(const QString& text, const QFont& font, const Tint& tint,
             const theme::ThemeService* theme, QWidget* parent = nullptr);

    void setTint(const Tint& tint);
    const Tint& tint() const { return tint_; }
    void setMinimumScale(double scale) { minimumScale_ = scale; }
    void setElideMode(Qt::TextElideMode mode) { elide_ = mode; }
    void setWrap(bool wrap, int maxLines = 0, int reservedLines = 0);
    // Sizes to the text instead of taking the width it is given.
    void setHugging(bool hug);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tint tint_;
    const theme::ThemeService* theme_;
    double minimumScale_ = 1;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    bool wrap_ = false;
};

// Wrapped text the user can select with the mouse. It is painted like any TextLine until the
// pointer presses on it; then a selectable label of the same text takes its place and receives
// the press, so a page of many values pays for a label's text document only where someone
// selects. It leaves its context menu to the row around it.
class SelectableWrappedText : public TextLine {
    Q_OBJECT
public:
    SelectableWrappedText(const QString& text, const QFont& font, const Tint& tint,
                          const theme::ThemeService* theme, QWidget* parent = nullptr);

    // The label that took over, or null while the text is only painted.
    QLabel* selectionLabel() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void forward(QMouseEvent* event);

    QLabel* label_ = nullptr;
};

// A value the user can select with the mouse (plain text, primary colour). One line that
// shrinks down to `minimumScale` before it is cut. A font made with figures sets its digits at
// one advance, except while part of the text is selected (the label draws it then).
// It leaves its context menu to the row around it.
class SelectableText : public QLabel {
    Q_OBJECT
public:
    SelectableText(const QString& text, const QFont& font, QWidget* parent = nullptr);

    const QString& fullText() const { return text_; }
    void setFullText(const QString& text);
    void setMinimumScale(double scale);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();

    QString text_;
    QFont base_;
    double minimumScale_ = 1;
};

// A symbol of the symbol table at a pixel size in a tint, centred in a fixed frame.
SymbolView* symbolView(const QString& symbol, double pixelSize, const Tint& tint,
                       const theme::ThemeService* theme, QSize frame, QWidget* parent = nullptr);
// Paints `view`'s glyph with the theme's background gradient at full strength instead of a tint.
void fillWithBackgroundGradient(SymbolView* view, const theme::ThemeService* theme);

// Text on a continuous capsule: the tint at `fillOpacity` behind the text in the tint. It keeps
// its ideal size unless allowed to narrow (setMinimumTextWidth).
class CapsuleText : public QWidget {
    Q_OBJECT
public:
    CapsuleText(const QString& text, const QFont& font, const Tint& tint, double fillOpacity,
                QMargins padding, const theme::ThemeService* theme, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Lets a crowded row narrow the capsule down to `width`, its text cut at the end.
    void setMinimumTextWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Tint tint_;
    int minimumTextWidth_ = -1;
    double fillOpacity_;
    QMargins padding_;
    const theme::ThemeService* theme_;
};

// A symbol on a badge: a rounded square (corner radius > 0) or a circle (radius < 0) filled
// with the tint at `fillOpacity`, the symbol in the tint.
class IconBadge : public QWidget {
    Q_OBJECT
public:
    IconBadge(const QString& symbol, double size, double cornerRadius, double symbolPixels,
              const Tint& tint, double fillOpacity, const theme::ThemeService* theme,
              QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double size_;
    double radius_;
    double symbolPixels_;
    Tint tint_;
    double fillOpacity_;
    const theme::ThemeService* theme_;
};

// A hairline separator across (horizontal) or down (vertical, `length` tall) its frame.
class Hairline : public QWidget {
public:
    explicit Hairline(Qt::Orientation orientation, int length = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
};

// A container that paints the page background (white in the light appearance, 0x161518 in the
// dark one) edge to edge.
class PageBackground : public QWidget {
public:
    explicit PageBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velnor::ui::hw
