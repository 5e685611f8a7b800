#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>
#include <optional>

#include "theme/Color.h"

namespace velnor::ui {

// An on/off switch: a rounded track, filled with the accent colour (controlAccent) while on, with a
// white knob that slides to the on side. A checkable button, so Space toggles it when focused,
// clicks toggle it, toggled(bool) reports the change and assistive technologies read its name and
// checked state. The knob slides in 0.2 s, or jumps when the desktop asks for reduced motion.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QSize kTrackSize{38, 22};
    // The track of the mini control size, for switches inside dense rows.
    static constexpr QSize kMiniTrackSize{26, 15};
    enum class ControlSize { regular, mini };

    // `accessibleName` says what the switch turns on; `tint` replaces the accent.
    explicit ToggleSwitch(const QString& accessibleName = {},
                          std::optional<theme::ColorPair> tint = std::nullopt,
                          QWidget* parent = nullptr);

    void setTint(std::optional<theme::ColorPair> tint);
    void setControlSize(ControlSize size);
    // Where the knob is drawn, 0 off to 1 on (between the two while it slides).
    double knobPosition() const { return knob_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void hideEvent(QHideEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void followCheckedState(bool animate);
    QRectF trackRect() const;

    QSize track() const { return size_ == ControlSize::mini ? kMiniTrackSize : kTrackSize; }

    std::optional<theme::ColorPair> tint_;
    ControlSize size_ = ControlSize::regular;
    double knob_ = 0;
    QVariantAnimation slide_;
};

}  // namespace velnor::ui
