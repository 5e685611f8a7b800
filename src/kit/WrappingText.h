#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "theme/Color.h"

namespace velnor::ui {

// How a text breaks into lines.
struct LineBreaking {
    // Above 0: no more lines than this; the last one takes the rest of the text, cut with an
    // ellipsis.
    int maxLines = 0;
    // A word wider than the line is broken where it must instead of running past the edge.
    bool breakLongWords = false;
};

// The lines `text` breaks into at `width` in `font`, at word boundaries. None for an empty text
// or a width below one pixel.
QStringList wrapLines(const QString& text, const QFont& font, double width,
                      const LineBreaking& breaking);

// Text that wraps onto as many lines as it needs (or at most `maxLines`), optionally keeping the
// height of `reservedLines` lines whatever the text. Each line sits in a box one line spacing
// tall, centred in it unless a subclass says otherwise. The colour is resolved at paint time, so
// a change of appearance needs only a repaint. Always plain text.
class WrappingText : public QWidget {
    Q_OBJECT
public:
    using ColorSource = std::function<QColor()>;

    // What becomes of text beyond the line limit.
    enum class Overflow {
        // The last line allowed takes the rest, cut with an ellipsis.
        elide,
        // The text flows as one block and is cut off at the bottom of the last line allowed
        // (never less than one line tall).
        clip,
    };

    WrappingText(const QString& text, const QFont& font, const theme::ColorPair& color,
                 QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The colour pair drawn in (replaces any colour source).
    void setColor(const theme::ColorPair& color);
    // A colour asked for at each paint (for colours that come from elsewhere, such as the theme).
    void setColorSource(ColorSource source);
    void setTextFont(const QFont& font) { setFont(font); }
    // Letter spacing in pixels (small capitals headers).
    void setTracking(double pixels);
    void setMaxLines(int lines);
    void setReservedLines(int lines);
    void setBreakLongWords(bool on);
    void setOverflow(Overflow overflow);
    // The widest the text asks to be (above 0), however long it is: longer texts wrap.
    void setWidthCap(int pixels);
    // The narrowest the text lets a layout make it.
    void setMinimumTextWidth(int pixels);
    // The horizontal alignment of the lines (a subclass may read the vertical part).
    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return alignment_; }
    // The frame never depends on the text (a cell of a grid): a new text repaints it without
    // asking the layout around it to run again.
    void setStableFrame(bool stable) { stableFrame_ = stable; }

    // The lines the text breaks into at `width`, after the line limit.
    QStringList linesFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Where each line sits in its line box.
    void setLineBoxAlignment(Qt::Alignment vertical) { lineBox_ = vertical; }
    // The colour the text is drawn in now.
    QColor textColor() const;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    int measureHeight(int width) const;

    QString text_;
    theme::ColorPair color_;
    ColorSource source_;
    LineBreaking breaking_;
    Overflow overflow_ = Overflow::elide;
    int reservedLines_ = 0;
    int widthCap_ = 0;
    int minimumWidth_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    Qt::Alignment lineBox_ = Qt::AlignVCenter;
    bool stableFrame_ = false;
    // Heights already measured, by width: layouts ask again for every relayout of a screen and
    // breaking the text is the costly part.
    mutable std::vector<std::pair<int, int>> heights_;
};

}  // namespace velnor::ui
