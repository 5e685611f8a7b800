#pragma once

#include <QPointer>
#include <QWidget>

#include "theme/Color.h"
#include "theme/HealthStatus.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::dashboard {

// A small dot-and-word badge for three health states.
class HealthBadge final : public QWidget {
    Q_OBJECT
public:
    using Status = theme::HealthStatus;

    HealthBadge(theme::ThemeService& theme, Status status, QWidget* parent = nullptr);

    Status status() const { return status_; }
    void setStatus(Status status);

    // "Healthy", "Watch", "Issue".
    static QString word(Status status);
    // Battery green, the palette accent, or sRGB (197, 56, 78) in both appearances.
    static theme::ColorPair color(Status status, const theme::ThemeService& theme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<theme::ThemeService> theme_;
    Status status_;
};

}  // namespace velnor::dashboard
