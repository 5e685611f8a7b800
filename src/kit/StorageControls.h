#pragma once

// Controls the storage analyser panel and the disk screen share: a painted push button in the
// desktop's four looks, and a linear progress bar that eases to each new value.

#include <QFont>

#include "kit/HoverButton.h"
#include "theme/Color.h"

class QVariantAnimation;

namespace velnor::ui::storageui {

// Text styles of the storage views, in pixels.
namespace font {
inline constexpr double kCaption2 = 11;
inline constexpr double kCaption = 12;
inline constexpr double kSubheadline = 13;
inline constexpr double kCallout = 13;
inline constexpr double kBody = 14;
inline constexpr double kHeadline = 14;
inline constexpr double kTitle3 = 16;
QFont make(double px, QFont::Weight weight = QFont::Normal, bool monoDigits = false);
}  // namespace font

class StorageButton final : public HoverButton {
    Q_OBJECT
public:
    enum class Look {
        prominent,    // filled with the tint, white label
        bordered,     // a faint plate, label in the primary colour
        destructive,  // a faint plate, label in the desktop's red
        borderless,   // the label alone, in the secondary colour
    };
    struct Metrics {
        QFont font;
        double symbolSize = 0;
        double padX = 10;
        double padY = 4;
        double spacing = 5;
    };
    static Metrics small();
    static Metrics regular();
    static Metrics large();

    StorageButton(Look look, const QString& symbol, const QString& text, const Metrics& metrics,
                  QWidget* parent = nullptr);
    void setTint(const theme::ColorPair& tint);
    void setContent(const QString& symbol, const QString& text);
    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    QString symbol_;
    Metrics metrics_;
    theme::ColorPair tint_;
};

// A linear progress bar out of 1.0 whose fill eases out to each new value over half a second.
class ProgressTrack final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressTrack(const theme::ColorPair& fill, QWidget* parent = nullptr);
    // The value the bar is on its way to.
    double value() const { return target_; }
    void setValue(double value);
    QSize sizeHint() const override { return QSize(400, 6); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    theme::ColorPair fill_;
    double target_ = 0;
    double shown_ = 0;
    QVariantAnimation* animation_;
};

}  // namespace velnor::ui::storageui
