#pragma once

#include <QFont>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "theme/Color.h"

namespace velnor::ui {

class SpringAnimation;

// The switcher's geometry: `count` segments side by side inside a capsule `width` x `height`,
// the thumb kept `inset` away from the track's edge.
struct CapsuleLayout {
    double width = 0;
    double height = 0;
    double inset = 0;
    int count = 0;

    // The width of one segment; with no options the thumb spans the inner width.
    double segmentWidth() const;
    // The x of the thumb's leading edge: on the selected segment, or centred under a dragging
    // pointer and kept inside the track.
    double thumbOffset(int selectedIndex, std::optional<double> dragX) const;
    // The option under x, clamped to the first and last; none without options or room.
    std::optional<int> optionIndexAt(double x) const;
    // The segment a hovering pointer at x is over; none over the margins or without room.
    std::optional<int> hoverIndexAt(double x) const;
};

// Velnor's segmented control: a capsule track with one segment per option and an accent thumb
// behind the chosen one. Click a segment, drag the thumb, or use the arrow keys; assistive
// technologies see one adjustable element whose value is the selected label.
// Options are any values QVariant can compare; the control reports the user's choice only by
// changing `selection` (selectionChanged).
class GlassCapsuleSwitcher : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant selection READ selection WRITE setSelection NOTIFY selectionChanged)

public:
    using LabelFunction = std::function<QString(const QVariant&)>;

    GlassCapsuleSwitcher(const QVariantList& options, const QVariant& selection,
                         LabelFunction label, const theme::ColorPair& accent, double width,
                         double controlHeight, double inset, QWidget* parent = nullptr);
    ~GlassCapsuleSwitcher() override;

    const QVariantList& options() const { return options_; }
    void setOptions(const QVariantList& options);
    const QVariant& selection() const { return selection_; }
    // Sets the selection from outside; the thumb slides to it.
    void setSelection(const QVariant& selection);
    void setAccent(const theme::ColorPair& accent);
    void setMetrics(double width, double controlHeight, double inset);

    QString labelFor(const QVariant& option) const;
    CapsuleLayout layoutMetrics() const;
    int selectedIndex() const;

    // The pointer and keyboard behaviour, public so tests can drive it directly. Positions are
    // in the control's own coordinates.
    void selectOption(double x);
    void updateHover(std::optional<double> x);
    void dragChanged(QPointF location, QPointF translation);
    void dragEnded(QPointF location);
    void draggingChanged(bool dragging);
    // +1 selects the next option, -1 the previous one; nothing at the ends.
    void adjust(int step);

    // State as drawn.
    std::optional<double> dragX() const { return dragX_; }
    bool isDragging() const { return isDragging_; }
    std::optional<int> hoveredIndex() const { return hoveredIndex_; }
    bool hoverHighlightShown() const;
    double thumbTargetX() const;
    double displayedThumbX() const;
    double thumbScale() const;
    bool isAnimating() const;

    QSize sizeHint() const override;

    // A label too long for its segment shrinks on its own, to at most 80 % of the size, then
    // ends in an ellipsis; pointing at such a segment shows its whole label as a tooltip. The
    // labels that fit keep the full size.
    static constexpr double kSmallestLabelScale = 0.8;
    bool isLabelElided(int index) const;
    // The share of the full size the label of option `index` is drawn at in the present width:
    // 1, or as much less as it needs to fit (any fraction down to kSmallestLabelScale).
    double labelScale(int index) const;
    // That size in pixels.
    double labelPixelSize(int index) const;
    // The least width at which every label shows whole (in its bolder, selected form) at `scale`
    // of its full size, with `inset` on both ends.
    double fittingWidth(double inset, double scale = 1) const;
    QString toolTipAt(QPointF position) const;
    // The cell the label of option `index` is centred in: its segment less the room kept clear
    // at each side, the control's full height.
    QRectF labelCell(int index) const;

signals:
    void selectionChanged(const QVariant& selection);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool insideCapsule(QPointF p) const;
    void writeSelection(const QVariant& option);
    void moveThumbToSelection();
    void setDragging(bool dragging);
    void setHoveredIndex(std::optional<int> index);
    void refreshHoverHighlight();
    // A label as drawn: the text (cut short when even the smallest size is too wide) in the
    // full-size font, drawn under `scale`.
    struct FittedLabel {
        QFont font;
        QString text;
        double scale = 1;
        bool elided = false;
    };
    FittedLabel fittedLabel(int index, QFont::Weight weight) const;
    QString labelText(int index) const;
    // The label's width at its full size, in its bolder, selected form.
    double labelWidth(int index) const;
    // The labels in the plain form (off the thumb) or in white (the thumb's).
    void paintLabels(QPainter& p, bool onThumb) const;
    // The colour of a label off the thumb drawn at `pixelSize`: the secondary label colour in its
    // readable form on the track (under the pointer's highlight too) wherever the control lies;
    // worked out once for each appearance and whole size.
    QColor offThumbLabelColor(double pixelSize) const;

    QVariantList options_;
    QVariant selection_;
    LabelFunction label_;
    theme::ColorPair accent_;
    double width_;
    double height_;
    double inset_;

    std::optional<double> dragX_;
    bool isDragging_ = false;
    std::optional<int> hoveredIndex_;
    QPointF pressPos_;
    bool keyboardFocus_ = false;
    struct LabelInk {
        bool dark = false;
        int pixelSize = 0;
        QColor color;
    };
    mutable std::vector<LabelInk> offThumbInks_;

    SpringAnimation* thumbX_;
    SpringAnimation* scale_;
    SpringAnimation* hoverOpacity_;
    SpringAnimation* hoverX_;
};

}  // namespace velnor::ui
