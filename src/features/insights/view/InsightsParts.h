#pragma once

// The building blocks of the Insights screen's cards: symbols drawn in colour pairs resolved at
// paint time, the card frame, the thinking and empty cards, and the score card.

#include <QFont>
#include <QWidget>
#include <functional>
#include <vector>

#include "features/insights/model/InsightsScore.h"
#include "features/insights/model/Takeaways.h"
#include "kit/HoverButton.h"
#include "kit/SoftTile.h"
#include "kit/SymbolView.h"
#include "kit/WrappingText.h"
#include "theme/Color.h"

class QVBoxLayout;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class RollingFigure;

// A font at a pixel size and weight, optionally in the rounded face the figures use.
QFont insightsFont(double pixels, QFont::Weight weight = QFont::Normal, bool rounded = false);
// The faintest text colour (captions under figures).
theme::ColorPair tertiaryLabelColor();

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
    WrappingText* title_;
};

// Shown while the first insight is being written.
class ThinkingCard final : public InsightsCard {
    Q_OBJECT
public:
    explicit ThinkingCard(QWidget* parent = nullptr);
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

private:
    void applyCompactHeight();

    bool compactHeight_ = false;
    SymbolView* heart_;
    DeltaChip* chip_;
    RollingFigure* number_;
    WrappingText* outOf_;
    QWidget* divider_;
    WrappingText* grade_;
    WrappingText* label_;
    WrappingText* narrative_;
    QWidget* strip_;
    QVBoxLayout* stripRows_;
    std::vector<QWidget*> rows_;
    QStringList rowKeys_;
    theme::ColorPair accentKey_;
};

}  // namespace velnor::ui
