/*
 * Draws a tinted dot with a word beside it for one health state. The stored status is the source
 * for everything: word() supplies the text, the accessible name and the measured width, while
 * color() supplies the tint. Theme signals just request a repaint, because paintEvent() asks the
 * service for the colour each time and nothing is cached. sizeHint() and paintEvent() share
 * badgeFont() and the dot constants, so measuring and drawing must change together.
 */
#include "kit/HealthBadge.h"

#include <QFontMetrics>
#include <QPainter>

#include "kit/Environment.h"
#include "kit/TextColors.h"
#include "theme/ThemeService.h"
#include "zones/ZoneStatus.h"

namespace velnor::dashboard {

namespace {

constexpr int kDot = 7;
constexpr int kGap = 5;

QFont badgeFont() {
    QFont font;
    font.setPixelSize(12);  // caption
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

HealthBadge::HealthBadge(theme::ThemeService& theme, Status status, QWidget* parent)
    : QWidget(parent), theme_(&theme), status_(status) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(word(status_));
    connect(&theme, &theme::ThemeService::activePresetIDChanged, this, [this] { update(); });
    connect(&theme, &theme::ThemeService::customThemesChanged, this, [this] { update(); });
}

void HealthBadge::setStatus(Status status) {
    if (status == status_)
        return;
    status_ = status;
    setAccessibleName(word(status_));
    // The words differ in width, so the parent layout has to ask sizeHint() again; update() alone
    // would repaint at the old size.
    updateGeometry();
    update();
}

QString HealthBadge::word(Status status) {
    switch (status) {
        case Status::healthy:
            return QStringLiteral("Healthy");
        case Status::watch:
            return QStringLiteral("Watch");
        case Status::issue:
            return QStringLiteral("Issue");
    }
    return {};
}

theme::ColorPair HealthBadge::color(Status status, const theme::ThemeService& theme) {
    switch (status) {
        case Status::healthy:
            return theme.color(QStringLiteral("battery"));
        case Status::watch:
            return theme.accent();
        case Status::issue:
            // Leaves the switch for the fixed colour below, which a palette change does not
            // affect.
            break;
    }
    const theme::Color issue = theme::Color::fromRgb255(197, 56, 78);
    return theme::ColorPair(issue, issue);
}

QSize HealthBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    // A word 40 pixels wide gives 7 + 5 + 40 = 52, matching the word's start at x = 12 in
    // paintEvent().
    return {kDot + kGap + metrics.horizontalAdvance(word(status_)),
            std::max(kDot, metrics.height())};
}

void HealthBadge::paintEvent(QPaintEvent*) {
    // The QPointer turns null once the service is destroyed; the badge then draws nothing.
    if (!theme_)
        return;
    const theme::ColorPair pair = color(status_, *theme_);
    const QColor tint = pair.toQColor(ui::darkAppearance(*this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // Dividing by 2.0 keeps the half pixel: a height of 16 puts the dot at 4.5.
    const double top = (height() - kDot) / 2.0;
    painter.drawEllipse(QRectF(0, top, kDot, kDot));
    painter.setFont(badgeFont());
    // The dot keeps the colour; the word takes its readable form.
    painter.setPen(ui::textColor(*this, pair, badgeFont()));
    painter.drawText(QRect(kDot + kGap, 0, width() - kDot - kGap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, word(status_));
}

}  // namespace velnor::dashboard
