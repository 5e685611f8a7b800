/*
 * Supplies the kit's shared colours and turns light/dark pairs into a QColor for the appearance a
 * widget is drawn in. Theme lookups go to the service when there is one and otherwise to built-in
 * colours. Service changes reach the screen by updating the top-level windows.
 */
#include "kit/KitColors.h"

#include <QApplication>
#include <QObject>
#include <QWidget>

#include "theme/ThemeService.h"
#include "zones/TileRules.h"

namespace velnor::ui {

namespace {

void repaintAllWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        w->update();
}

}  // namespace

QColor resolveColor(const QWidget& widget, const theme::ColorPair& pair) {
    return pair.toQColor(darkAppearance(widget));
}

QColor resolveColor(const QWidget& widget, const theme::ColorPair& pair, double opacity) {
    const theme::Color& c = pair.resolve(darkAppearance(widget));
    // The extra opacity multiplies the colour's own alpha: 0.85 at 0.5 gives 0.425.
    return c.withAlpha(c.alpha * opacity).toQColor();
}

theme::ColorPair primaryLabelColor() {
    return theme::ColorPair(theme::kBlack.withAlpha(0.85), theme::kWhite.withAlpha(0.85));
}

theme::ColorPair secondaryLabelColor() {
    return theme::ColorPair(theme::kBlack.withAlpha(0.5), theme::kWhite.withAlpha(0.55));
}

theme::ColorPair appAccentColor() {
    return theme::ColorPair(0x007AFF, 0x0A84FF);
}

theme::ColorPair systemRedColor() {
    return tiles::systemRed();
}

theme::ColorPair controlBackgroundColor() {
    return theme::ColorPair(0xFFFFFF, 0x1E1E1E);
}

void repaintOnPaletteChange(theme::ThemeService& service) {
    // The service is sender and context alike, so the connection ends with it. Each further call
    // would connect again.
    QObject::connect(&service, &theme::ThemeService::activePresetIDChanged, &service,
                     repaintAllWindows);
    QObject::connect(&service, &theme::ThemeService::customThemesChanged, &service,
                     repaintAllWindows);
}

theme::ColorPair themeColor(const theme::ThemeService* service, const QString& key) {
    if (service)
        return service->color(key);
    // Without a service, every key but this one gets the same accent.
    if (key == QLatin1String("battery"))
        return theme::batteryGreenColor();
    return theme::ThemePalette::tide().accent();
}

void setPaintedBackdrop(QWidget& widget, std::optional<theme::ColorPair>& current,
                        std::optional<theme::ColorPair> next) {
    if (current == next)
        return;
    current = std::move(next);
    // An opaque widget must fill its whole area itself, since Qt skips what lies beneath; an empty
    // backdrop clears the flag.
    widget.setAttribute(Qt::WA_OpaquePaintEvent, current.has_value());
    widget.update();
}

}  // namespace velnor::ui
