#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <array>

#include "features/tray/model/MenuBarItem.h"
#include "features/tray/model/MenuBarRows.h"
#include "theme/Color.h"

namespace velnor::ui {

class RollingText;
class SpringAnimation;

// The look of a tray panel row: padding, the faint hover fill and the slight press.
struct MenuBarRowButtonStyle {
    static constexpr int kPadX = 6;
    static constexpr int kPadY = 4;
    static constexpr double kRadius = 7;
    static constexpr double kHoverOpacity = 0.06;
    static constexpr double kPressedScale = 0.985;
    static constexpr double kHoverResponse = 0.12;
    static constexpr double kPressResponse = 0.08;
};

// A row button: a label area padded 6 by 4 over a rounded fill shown while hovered, the whole
// shrunk slightly while pressed. Both changes move with springs (at once under reduce motion).
class MenuBarRowButtonBody : public QAbstractButton {
    Q_OBJECT
public:
    explicit MenuBarRowButtonBody(QWidget* parent = nullptr);
    ~MenuBarRowButtonBody() override;

    bool isHovered() const { return hovered_; }
    // Sets the hover flag as the pointer would (for tests and pictures).
    void setHovered(bool hovered);

protected:
    // Draws the row's own content in `rect` (the padded label area).
    virtual void paintContent(QPainter& painter, const QRectF& rect) = 0;
    // The padded label area in widget coordinates.
    QRectF contentRect() const;
    // Whether `area` (in content coordinates, as paintContent sees them) needs drawing in the
    // paint under way: parts outside the repainted region are skipped.
    bool isExposed(const QRectF& area) const { return exposed_.intersects(area); }

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow(SpringAnimation* spring, double target);

    bool hovered_ = false;
    QRectF exposed_;
    double hoverAmount_ = 0;
    double pressAmount_ = 0;
    SpringAnimation* hoverSpring_;
    SpringAnimation* pressSpring_;
};

// One row of the panel: the wellness card, a metric row, the network row or the thermal row.
class MenuBarRow final : public MenuBarRowButtonBody {
    Q_OBJECT
public:
    struct Wellness {
        std::array<double, 3> values{};
        std::array<theme::ColorPair, 3> colors{};
        QString headline;
        QString summary;  // empty: no reading
        bool operator==(const Wellness&) const = default;
    };

    // The width of a row in the panel (320 less the list's padding).
    static constexpr int kRowWidth = 300;

    MenuBarRow(MenuBarItem item, QWidget* parent = nullptr);
    ~MenuBarRow() override;

    MenuBarItem item() const { return item_; }
    const MenuBarRowContent& content() const { return content_; }
    const Wellness& wellness() const { return wellness_; }
    // New figures; repaints only when something shown changed.
    void setContent(const MenuBarRowContent& content);
    void setWellness(const Wellness& wellness);
    // The ring values as drawn right now.
    std::array<double, 3> displayedRings() const { return shownRings_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter, const QRectF& rect) override;
    void hideEvent(QHideEvent* event) override;

private:
    void paintWellness(QPainter& p, const QRectF& r);
    void paintMetric(QPainter& p, const QRectF& r);
    void paintNetwork(QPainter& p, const QRectF& r);
    void paintThermal(QPainter& p, const QRectF& r);
    int wellnessTextHeight(int textWidth) const;
    int laidOutWidth() const;
    // Where the parts of the rows sit, in widget coordinates.
    QRectF ringBox() const;
    QRectF wellnessTextArea() const;
    QRectF ringSweepRect(int ring, double from, double to) const;
    // Repaints the parts of a metric, network or thermal row that differ between two contents.
    void updateChangedParts(const MenuBarRowContent& before);
    void setShownRings(const std::array<double, 3>& rings);
    const QPixmap& ringTrack(size_t ring, double devicePixelRatio);

    MenuBarItem item_;
    MenuBarRowContent content_;
    Wellness wellness_;
    std::array<double, 3> shownRings_{};
    std::array<double, 3> ringFrom_{};
    double ringProgress_ = 1;
    SpringAnimation* ringSpring_ = nullptr;
    bool ringsPlaced_ = false;
    // The rings' tracks: each ring's shape is drawn once per pixel ratio and tinted again only
    // when its colour changes.
    double trackRatio_ = 0;
    std::array<QImage, 3> trackShapes_;
    std::array<QPixmap, 3> tracks_;
    std::array<QColor, 3> trackColors_{};
    // The last wellness text height asked for, by width.
    mutable int textHeightWidth_ = -1;
    mutable int textHeight_ = 0;
    // The rolling figures: a metric row's value, the network row's two rates.
    RollingText* value_ = nullptr;
    RollingText* download_ = nullptr;
    RollingText* upload_ = nullptr;
};

}  // namespace velnor::ui
