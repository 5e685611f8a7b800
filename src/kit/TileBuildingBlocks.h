#pragma once

// Small views that several dashboard tiles share: a line of text in a colour pair, the
// horizontal level bar, the label-and-percent line above a bar and the legend row beside a ring.

#include <QFont>
#include <QImage>
#include <QLayout>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kit/PixelRatio.h"
#include "kit/Sparkline.h"
#include "theme/Color.h"
#include "theme/Formatters.h"

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace velnor::ui {

class SpringAnimation;
class MeterRing;
namespace tiles {
struct Tint;
}

// Text sizes of the tiles, in device-independent pixels.
namespace tilefont {
inline constexpr double kCaption = 12;
inline constexpr double kCaption2 = 11;
// A font of the given pixel size and weight; `monoDigits` gives every digit the same advance
// so changing figures do not jiggle.
QFont make(double px, QFont::Weight weight = QFont::Normal, bool monoDigits = false);
// The monospaced font (every character of one advance: interface names, paths) at the given
// pixel size and weight.
QFont mono(double px, QFont::Weight weight = QFont::Normal);
// The fonts the main window's first screen sets its text in (the tiles' labels, figures and
// titles from 10 to 30 px, the wellness rings' 9.5 px figures, the monospaced 11 px), in about the
// order its first paint asks for them.
QList<QFont> firstScreenFonts();
}  // namespace tilefont

// A filled circle of a fixed size in a colour pair resolved at paint time.
class ColorDot : public QWidget {
public:
    ColorDot(double size, const theme::ColorPair& color, QWidget* parent = nullptr);
    void setColor(const theme::ColorPair& color);
    const theme::ColorPair& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    theme::ColorPair color_;
};

// A hairline across (horizontal) or down (vertical) a tile, `inset` points clear of its
// neighbours on either side, in the separator colour: the primary label colour at low opacity.
class TileDivider : public QWidget {
public:
    explicit TileDivider(Qt::Orientation orientation, int inset = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Qt::Orientation orientation_;
    int inset_;
};

class RollingText;

// One line of text drawn in a colour pair that is resolved at paint time, so it follows the
// appearance without being rebuilt. A status or accent colour is drawn in its readable text form;
// a font made with figures (figureFont) sets its digits at one advance. A figure given with its
// value (setFigure) rolls to each new value.
class TileText : public QWidget {
    Q_OBJECT
public:
    TileText(const QString& text, const QFont& font, const theme::ColorPair& color,
             QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // Shown at once.
    void setText(const QString& text);
    // A figure: `text` is `value` written out; it rolls from the figure shown (RollingText).
    void setFigure(double value, const QString& text);
    // The roll of a figure, once one was given (none before).
    const RollingText* rolling() const { return roll_; }
    const theme::ColorPair& color() const { return color_; }
    void setColor(const theme::ColorPair& color);
    void setTextFont(const QFont& font);
    // Leading (default) or trailing alignment inside a wider frame.
    void setAlignment(Qt::Alignment alignment);
    // The plain colour the text lies on (a card's fill), or none. With one, the text paints it
    // under itself and counts as opaque: a new figure or a frame of its roll repaints the text
    // alone, not the card and the screen beneath it.
    void setBackdrop(std::optional<theme::ColorPair> backdrop);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The first line's baseline, from the top of a widget of its hinted height.
    double baseline() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    theme::ColorPair color_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    // The text as last drawn (elided to the width), kept while text, font and width stay: a
    // repaint of a figure that did not change (a gauge moving over it) lays out nothing.
    QString shown_;
    QFont drawnFont() const;

    QFont shownFont_;
    int shownWidth_ = -1;
    RollingText* roll_ = nullptr;
    std::optional<theme::ColorPair> backdrop_;
};

// A row of texts of different sizes set on one shared baseline (a figure, its unit and a note),
// flush left. Each text keeps its hinted size; hidden texts take no room; the last texts are
// narrowed when the row is too short.
class BaselineRowLayout final : public QLayout {
public:
    explicit BaselineRowLayout(QWidget* parent = nullptr);
    ~BaselineRowLayout() override;

    // Adds a text `spacing` points after the previous one.
    void addText(TileText* text, int spacing);
    // Where the shared baseline lies below the row's top.
    double baseline() const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    struct Entry {
        QLayoutItem* item;
        TileText* text;
        int spacing;
    };
    QList<Entry> items_;
};

// The horizontal level bar: a faint track with a fill as long as the fraction of the width,
// both with fully rounded ends. The fraction is clamped to 0-1 for the drawing only; a change
// animates the fill (it jumps under reduce motion, off screen, for less than a pixel of travel and
// from or to an undefined figure). A frame repaints only the stretch around the fill's end.
class LevelBar : public QWidget {
    Q_OBJECT
public:
    LevelBar(double fraction, const theme::ColorPair& color, double height,
             QWidget* parent = nullptr);

    double fraction() const { return fraction_; }
    void setFraction(double fraction);
    void setColor(const theme::ColorPair& color);
    const theme::ColorPair& color() const { return color_; }
    double barHeight() const { return height_; }
    double cornerRadius() const { return height_ / 2; }
    // The fraction of the width the fill covers now (mid-animation included).
    double shownFraction() const { return shown_; }
    // The fill's width for a fraction at a given bar width.
    static double fillWidth(double fraction, double width);
    // The plain colour the bar sits on (a card's fill), or none. With one, the bar paints it
    // under itself and counts as opaque: a frame of the moving fill repaints the bar alone.
    void setBackdrop(std::optional<theme::ColorPair> backdrop);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The fill's width as drawn for a shown fraction: to a quarter device pixel.
    double drawnWidth(double shown) const;
    // Repaints the stretch between two fill widths (their rounded ends included).
    void updateBetween(double a, double b);
    // The columns whose look changes when the fill's end moves from `a` to `b` (same units as
    // the corner radius `radius`, one unit a pixel of shading).
    static std::pair<double, double> changedColumns(double a, double b, double radius);

    double fraction_;
    theme::ColorPair color_;
    double height_;
    double shown_;
    double paintedWidth_ = -1;
    RememberedPixelRatio pixelRatio_;
    std::optional<theme::ColorPair> backdrop_;
    SpringAnimation* spring_;
    // The bar (track and fill, no backdrop) in device pixels, and what it was drawn for. A frame
    // of the moving fill draws only the columns around the fill's end again.
    struct PictureKey {
        QSize pixels;
        qreal dpr = 0;
        double barHeight = 0;
        QRgb track = 0;
        QRgb fill = 0;
        double fillPixels = 0;
        bool operator==(const PictureKey&) const = default;
    };
    QImage picture_;
    PictureKey pictureKey_;
};

// The text the label-and-percent line and the legend row show for a fraction: one decimal,
// the fraction unclamped (1.25 reads 125.0%).
QString blockPercentText(double fraction);

// The label-and-percent line: the label, a flexible space, the percentage.
struct LabelPercentLine {
    TileText* label = nullptr;
    TileText* percent = nullptr;
    void setFraction(double fraction);
};
// Adds the three items of the line to `row` (a horizontal layout).
LabelPercentLine addLabelPercentLine(QBoxLayout* row, const QString& label, double fraction);

// The legend row: a coloured dot, the label in a frame of `labelWidth` points, the percentage.
struct LegendRow {
    QWidget* dot = nullptr;
    TileText* label = nullptr;
    TileText* percent = nullptr;
    void setFraction(double fraction);
    void setColor(const theme::ColorPair& color);
};
LegendRow addLegendRow(QBoxLayout* row, const theme::ColorPair& color, const QString& label,
                       double labelWidth, double fraction);
// The label frame of one legend: `minimum` points, widened to the longest of `labels` in the
// legend's label font so that no label is cut.
int legendLabelWidth(const QStringList& labels, double minimum);

// The short hands the zone tiles are put together with: text colours, fonts, rows and columns,
// and the few views more than one zone shows.
namespace tileblocks {

// A colour pair at a fraction of its opacity.
theme::ColorPair scaled(const theme::ColorPair& c, double opacity);
// The text colours of the desktop style, at an opacity.
theme::ColorPair primary(double opacity = 1);
theme::ColorPair secondary(double opacity = 1);
theme::ColorPair tertiary();
theme::ColorPair resolveTint(const tiles::Tint& t);

// Caption 2, caption, a figure of any size (digits of one advance by default) and the small
// spaced capitals of a section heading.
QFont cap2(QFont::Weight w = QFont::Normal, bool mono = false);
QFont caption(QFont::Weight w = QFont::Normal, bool mono = false);
QFont sized(double px, QFont::Weight w, bool mono = true);
QFont heading();

TileText* text(const QString& s, const QFont& f, const theme::ColorPair& c);
// A row or column without margins appended to `parent`.
QHBoxLayout* hrow(QBoxLayout* parent, int spacing = 6);
QVBoxLayout* vcol(QBoxLayout* parent, int spacing);
// The box layout of a panel.
QBoxLayout* lay(QWidget* w);

// A symbol in a colour.
class SymbolView final : public QWidget {
public:
    SymbolView(const QString& name, double px, const theme::ColorPair& color,
               QWidget* parent = nullptr);
    void set(const QString& name, const theme::ColorPair& color);
    void setColor(const theme::ColorPair& color) { set(name_, color); }
    const QString& name() const { return name_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString name_;
    theme::ColorPair color_;
};

// The thermal word in a capsule of the thermal colour at 0.12.
class ThermalBadge final : public QWidget {
public:
    ThermalBadge();
    void set(const QString& word, const theme::ColorPair& color);
    const QString& word() const { return word_; }
    const theme::ColorPair& color() const { return color_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString word_;
    theme::ColorPair color_;
};

// A cell on a faint rounded plate (load averages, graphics workload).
class CellBox final : public QWidget {
public:
    CellBox();
    QVBoxLayout* layout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* layout_;
};

// A big percentage with a caption under it.
struct BigValue {
    TileText* value;
    TileText* label;
};
BigValue addBigValue(QBoxLayout* parent, double px, QFont::Weight weight, const QString& label,
                     Qt::Alignment align);
// The figure and caption in the middle of a ring of 88 points (laid over the ring).
BigValue addRingCentre(QWidget* ring, const QString& label);

// A label-and-percent line over a level bar.
struct BarRow {
    LabelPercentLine line;
    LevelBar* bar = nullptr;
    QWidget* box = nullptr;
    void set(double fraction, const theme::ColorPair& color) const;
};
BarRow addBarRow(QBoxLayout* parent, const QString& label, double height);

// The small ring of the compact tiles (56 points) with its label inside.
struct SmallRing {
    MeterRing* ring;
    TileText* label;
    void set(double fraction, const QString& text, const theme::ColorPair& color) const;
};
SmallRing addSmallRing(QBoxLayout* parent);

// A section heading in capitals, a flexible space and a trailing text.
TileText* addSectionHeader(QBoxLayout* parent, const QString& title, const QFont& trailingFont,
                           const theme::ColorPair& trailingColor);

// The label and byte count of one memory part, as two texts for the caller to stack: the label
// in caption 2, secondary; formatBytes of the count in caption 2, medium, digits of one advance.
struct MemoryLegendText {
    TileText* label = nullptr;
    TileText* bytes = nullptr;
    void setBytes(uint64_t count, theme::ByteUnits units) const;
};
// The byte count is written in decimal units until the first setBytes.
MemoryLegendText memoryLegendText(const QString& label, uint64_t bytes);

Sparkline* addSpark(QBoxLayout* parent, int height, std::optional<ValueRange> range);
// Shows a history (oldest first) in a colour.
void plot(Sparkline* spark, const std::vector<double>& values, const theme::ColorPair& color);

}  // namespace tileblocks

}  // namespace velnor::ui
