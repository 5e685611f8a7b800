#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <utility>
#include <vector>

#include "kit/Spring.h"
#include "theme/Color.h"

class QPainter;

namespace velnor::ui {

// Text of the wellness card, drawn in a colour pair resolved at paint time: one line, or wrapped
// to at most `maxLines` (the last one cut with an ellipsis). A text may shrink through a list of
// smaller sizes to fit its lines, and may cross-fade to a new text.
class WellnessText final : public QWidget {
public:
    WellnessText(const QFont& font, theme::ColorPair color, int maxLines, QWidget* parent);

    const QString& text() const { return text_; }
    void setText(const QString& text);

    // Smaller pixel sizes to try, in order, when the text does not fit its lines.
    void setShrinkSizes(const std::vector<int>& sizes);
    void setCrossFade(SpringParams spring);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Laid {
        QFont font;
        QStringList lines;
        double lineHeight = 0;
        double ascent = 0;
    };

    int naturalWidth() const;
    // Breaks `text` into lines; `fits` tells whether it took no more than the allowed lines
    // without breaking inside a word.
    Laid layAt(const QString& text, const QFont& font, int width, bool anywhere, bool* fits) const;
    Laid layFresh(const QString& text, int width) const;
    const Laid& lay(const QString& text, int width, bool cached = true) const;
    void paintText(QPainter& p, const Laid& laid, double opacity);

    QFont font_;
    theme::ColorPair color_;
    int maxLines_;
    // The text's font at each smaller size, made once: the fonts the text is measured in stay
    // loaded while it lives, so a new text is laid out without loading a font again.
    std::vector<QFont> shrinkFonts_;
    QString text_;
    QString previous_;
    SpringAnimation* fade_ = nullptr;
    // The text laid out at the last few widths asked for.
    static constexpr size_t kLaidWidths = 4;
    mutable QString laidText_;
    mutable std::vector<std::pair<int, Laid>> laid_;
    mutable Laid scratch_;
};

}  // namespace velnor::ui
