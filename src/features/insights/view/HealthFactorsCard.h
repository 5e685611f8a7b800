#pragma once

// The "Health Factors" card of the Insights screen: one row per factor with its symbol, name,
// value text and a thin bar of its fraction, all in the factor's tone.

#include <QFont>
#include <QWidget>
#include <vector>

#include "features/insights/model/HealthFactors.h"
#include "features/insights/view/InsightsParts.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

// Draws `text` in `rect` on one line, shrinking the font down to `minScale` of its size before
// eliding what still does not fit (a font made with figures sets its digits at one advance).
void drawFittedText(QPainter& p, const QRectF& rect, const QString& text, QFont font,
                    double minScale, Qt::Alignment alignment);
// The width `text` takes in `font` once shrunk to fit `available` (down to `minScale`).
double fittedTextWidth(const QString& text, const QFont& font, double available, double minScale);

// One factor: the symbol in an 18-point column, then the name and the value over the bar.
class HealthFactorRow final : public QWidget {
    Q_OBJECT
public:
    explicit HealthFactorRow(QWidget* parent = nullptr);
    void setFactor(const screens::HealthFactor& factor, const theme::ColorPair& tone);
    const screens::HealthFactor& factor() const { return factor_; }
    theme::ColorPair tone() const { return tone_; }
    // The bar's track and fill at the current size.
    QRectF trackRect() const;
    QRectF fillRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    screens::HealthFactor factor_;
    theme::ColorPair tone_;
};

class HealthFactorsCard final : public InsightsCard {
    Q_OBJECT
public:
    explicit HealthFactorsCard(QWidget* parent = nullptr);
    // The rows of `factors`, in order, in their tones from `theme`.
    void healthFactorsSection(const std::vector<screens::HealthFactor>& factors,
                              const theme::ThemeService& theme);
    const std::vector<HealthFactorRow*>& rows() const { return rows_; }

private:
    QWidget* rowsBox_;
    std::vector<HealthFactorRow*> rows_;
};

}  // namespace velnor::ui
