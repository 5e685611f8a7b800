#pragma once

// The building blocks of the Insights screen's cards: wrapped text and symbols drawn in colour
// pairs resolved at paint time, the card frame, the thinking and empty cards, and the score card.

#include <QFont>
#include <QWidget>
#include <functional>
#include <vector>

#include "screens/insights/model/InsightsScore.h"
#include "screens/insights/model/Takeaways.h"
#include "theme/Color.h"
#include "theme/components/HoverButton.h"
#include "theme/components/SoftTile.h"
#include "theme/components/SymbolView.h"

class QVBoxLayout;
class QProgressBar;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

// A font at a pixel size and weight, optionally in the rounded face the figures use.
QFont insightsFont(double pixels, QFont::Weight weight = QFont::Normal, bool rounded = false);
// The faintest text colour (captions under figures).
theme::ColorPair tertiaryLabelColor();

// Text in one colour pair: wrapped to the width it is given, at most `maxLines` lines (the last
// one elided), optionally keeping the height of `reservedLines` lines whatever the text. Always
// plain text, so texts from the insight engine are shown as written.
class InsightText final : public QWidget {
    Q_OBJECT
public:
    InsightText(const QFont& font, const theme::ColorPair& color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    void setColor(const theme::ColorPair& color);
    void setTextFont(const QFont& font);
    void setMaxLines(int lines) { maxLines_ = lines; }
    void setReservedLines(int lines) { reservedLines_ = lines; }
    void setAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
    // Letter spacing in pixels (small capitals headers).
    void setTracking(double pixels);

    // The lines the text breaks into at `width`, after the line limit.
    QStringList linesFor(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    theme::ColorPair color_;
    int maxLines_ = 0;  // 0: no limit
    int reservedLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

// A symbol from the shared table at a pixel size in a colour pair, in a square a fifth larger.
SymbolView* symbolGlyph(const QString& name, double pixels, const theme::ColorPair& color,
                        QWidget* parent = nullptr);

// A button filled with the accent, with a symbol and a label in white.
class ProminentButton final : public HoverButton {
    Q_OBJECT
public:
    ProminentButton(const QString& symbol, const QString& text, const theme::ColorPair& accent,
                    QWidget* parent = nullptr);
    void setAccent(const theme::ColorPair& accent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    theme::ColorPair accent_;
};

// A card of the screen: the soft tile with its content stacked inside `padding` points.
class InsightsCard : public SoftTile {
    Q_OBJECT
public:
    explicit InsightsCard(double radius, int padding, int spacing, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }
    void setPadding(int padding);
    void setSpacing(int spacing);

private:
    QVBoxLayout* body_;
};

// The card that holds a section's place until the section is built: its title alone.
class SectionPlaceholderCard final : public InsightsCard {
    Q_OBJECT
public:
    explicit SectionPlaceholderCard(const QString& title, QWidget* parent = nullptr);
    QString title() const;

private:
    InsightText* title_;
};

// Shown while the first insight is being written.
class ThinkingCard final : public InsightsCard {
    Q_OBJECT
public:
    explicit ThinkingCard(QWidget* parent = nullptr);
    QProgressBar* indicator() const { return indicator_; }

private:
    QProgressBar* indicator_;
};

// Shown when there is neither an insight nor any history: a button asks for the first analysis.
class EmptyInsightsCard final : public InsightsCard {
    Q_OBJECT
public:
    EmptyInsightsCard(const theme::ThemeService& theme, std::function<void()> runAnalysis,
                      QWidget* parent = nullptr);
    ProminentButton* runButton() const { return run_; }
    void refreshColors();

private:
    const theme::ThemeService& theme_;
    QWidget* sparkles_;
    ProminentButton* run_;
};

// The score's change as a small capsule: "↑ 12%" in its tone over the tone at 0.12.
class DeltaChip final : public QWidget {
    Q_OBJECT
public:
    explicit DeltaChip(QWidget* parent = nullptr);
    void setChip(const QString& text, const theme::ColorPair& color, bool visible);
    QString text() const { return text_; }
    bool isShown() const { return shown_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    theme::ColorPair color_;
    bool shown_ = false;
};

// The health score card: the header with the change chip, the score and the grade, the
// narrative and the first three takeaways under a divider.
class ScoreHeroCard final : public InsightsCard {
    Q_OBJECT
public:
    explicit ScoreHeroCard(QWidget* parent = nullptr);

    void setHero(const screens::ScoreHero& hero, const std::vector<screens::Takeaway>& takeaways,
                 const theme::ThemeService& theme);
    void setCompactHeight(bool compact);

    QString numberText() const;
    QString gradeText() const;
    QString labelText() const;
    QString narrativeText() const;
    DeltaChip* chip() const { return chip_; }
    // The takeaway lines shown, in order.
    QStringList takeawayTexts() const;
    QWidget* takeawayStrip() const { return strip_; }

private:
    void applyCompactHeight();

    bool compactHeight_ = false;
    SymbolView* heart_;
    DeltaChip* chip_;
    InsightText* number_;
    InsightText* outOf_;
    QWidget* divider_;
    InsightText* grade_;
    InsightText* label_;
    InsightText* narrative_;
    QWidget* strip_;
    QVBoxLayout* stripRows_;
    std::vector<QWidget*> rows_;
    QStringList rowKeys_;
    theme::ColorPair accentKey_;
};

}  // namespace velnor::ui
