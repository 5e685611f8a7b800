/*
 * Gives the application its look: a light or dark palette, and a Fusion-based style that replaces
 * the scroll bars. applyAppStyle() installs the style, while followAppearance() sets the palette
 * and swaps it when the appearance changes. The style takes its colours from the bar's palette at
 * paint time, so a swap needs no change to the style. Mouse areas and painting both start from
 * slimHandleRect(), so a change to the handle's length or position there affects both.
 */
#include "kit/AppStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWidget>
#include <algorithm>

#include "kit/KitColors.h"
#include "platform/gui/Appearance.h"

namespace velnor::ui {

QPalette appPalette(bool dark) {
    QPalette p;
    auto set = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::All, role, c);
    };
    // Use only after set() for the same role: set() writes every colour group, the disabled one
    // included, and would overwrite this value.
    auto setDisabled = [&p](QPalette::ColorRole role, const QColor& c) {
        p.setColor(QPalette::Disabled, role, c);
    };
    // Used for the highlight and for links. Visited links move away from the background:
    // lighter(120) brightens the accent by a fifth on dark, darker(120) divides its brightness by
    // 1.2 on light.
    const QColor accentColor = appAccentColor().toQColor(dark);
    if (dark) {
        const QColor window(0x1E, 0x1E, 0x21);
        const QColor base(0x26, 0x25, 0x29);
        const QColor text(0xF2, 0xF2, 0xF4);
        set(QPalette::Window, window);
        set(QPalette::WindowText, text);
        set(QPalette::Base, base);
        set(QPalette::AlternateBase, QColor(0x2C, 0x2B, 0x30));
        set(QPalette::ToolTipBase, QColor(0x33, 0x32, 0x37));
        set(QPalette::ToolTipText, text);
        set(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
        set(QPalette::Text, text);
        set(QPalette::Button, QColor(0x32, 0x31, 0x36));
        set(QPalette::ButtonText, text);
        set(QPalette::BrightText, Qt::white);
        set(QPalette::Light, QColor(0x48, 0x47, 0x4D));
        set(QPalette::Midlight, QColor(0x3A, 0x39, 0x3F));
        set(QPalette::Mid, QColor(0x2A, 0x29, 0x2E));
        set(QPalette::Dark, QColor(0x15, 0x15, 0x17));
        set(QPalette::Shadow, Qt::black);
        set(QPalette::Highlight, accentColor);
        set(QPalette::HighlightedText, Qt::white);
        set(QPalette::Link, accentColor);
        set(QPalette::LinkVisited, accentColor.lighter(120));
        setDisabled(QPalette::WindowText, QColor(0x6C, 0x6C, 0x71));
        setDisabled(QPalette::Text, QColor(0x6C, 0x6C, 0x71));
        setDisabled(QPalette::ButtonText, QColor(0x6C, 0x6C, 0x71));
        setDisabled(QPalette::Highlight, QColor(0x4A, 0x4A, 0x50));
    } else {
        const QColor window(0xF5, 0xF5, 0xF7);
        const QColor text(0x1D, 0x1D, 0x1F);
        set(QPalette::Window, window);
        set(QPalette::WindowText, text);
        set(QPalette::Base, Qt::white);
        set(QPalette::AlternateBase, QColor(0xF2, 0xF2, 0xF5));
        set(QPalette::ToolTipBase, Qt::white);
        set(QPalette::ToolTipText, text);
        set(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
        set(QPalette::Text, text);
        set(QPalette::Button, QColor(0xFB, 0xFB, 0xFD));
        set(QPalette::ButtonText, text);
        set(QPalette::BrightText, Qt::white);
        set(QPalette::Light, Qt::white);
        set(QPalette::Midlight, QColor(0xEC, 0xEC, 0xEF));
        set(QPalette::Mid, QColor(0xC7, 0xC7, 0xCC));
        set(QPalette::Dark, QColor(0xA1, 0xA1, 0xA6));
        set(QPalette::Shadow, QColor(0x60, 0x60, 0x66));
        set(QPalette::Highlight, accentColor);
        set(QPalette::HighlightedText, Qt::white);
        set(QPalette::Link, accentColor);
        set(QPalette::LinkVisited, accentColor.darker(120));
        setDisabled(QPalette::WindowText, QColor(0xA1, 0xA1, 0xA6));
        setDisabled(QPalette::Text, QColor(0xA1, 0xA1, 0xA6));
        setDisabled(QPalette::ButtonText, QColor(0xA1, 0xA1, 0xA6));
        setDisabled(QPalette::Highlight, QColor(0xC7, 0xC7, 0xCC));
    }
    return p;
}

namespace {

// Fusion with slim scroll bars: no arrow buttons, no visible groove at rest, a rounded handle in
// the text colour that widens while the pointer is over the bar. Hover repaints come from the
// bar's enter and leave events; nothing runs while the pointer is still.
class SlimScrollBarStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
            // The bar takes the same width at rest and under the pointer. Only the drawing widens,
            // so hovering never shifts the layout.
            case PM_ScrollBarExtent:
                return kSlimBarExtent;
            case PM_ScrollBarSliderMin:
                return kSlimBarMinHandle;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        // Turns off the menu a right click on a scroll bar would open.
        if (hint == SH_ScrollBar_ContextMenu)
            return false;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        if (qobject_cast<QScrollBar*>(widget))
            widget->setAttribute(Qt::WA_Hover);  // enter and leave repaint the bar
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        // The cast gives null when the option is not a slider option; such calls go to Fusion,
        // like those for other controls.
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect whole = bar->rect;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const QRect handle = slimHandleRect(*bar);
        QRect out;
        switch (sub) {
            case SC_ScrollBarGroove:
                out = whole;
                break;
            case SC_ScrollBarSlider:
                out = handle;
                break;
            case SC_ScrollBarSubPage:
                // The pages fill what the handle leaves free. With a bar 200 long and a handle
                // covering 75 to 124, this page covers 0 to 74 and the other 125 to 199: 75 + 50 +
                // 75 = 200.
                out = horizontal ? QRect(whole.left(), whole.top(), handle.left() - whole.left(),
                                         whole.height())
                                 : QRect(whole.left(), whole.top(), whole.width(),
                                         handle.top() - whole.top());
                break;
            case SC_ScrollBarAddPage:
                // QRect::right() is the last pixel inside the rectangle, hence the + 1 for the
                // start and the plain difference for the length: 199 - 124 = 75.
                out = horizontal ? QRect(handle.right() + 1, whole.top(),
                                         whole.right() - handle.right(), whole.height())
                                 : QRect(whole.left(), handle.bottom() + 1, whole.width(),
                                         whole.bottom() - handle.bottom());
                break;
            default:  // no arrow buttons
                return {};
        }
        return visualRect(bar->direction, whole, out);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The pressed state counts as hovered, so the handle stays wide during a drag even when
        // the pointer slips off the bar.
        const bool hovered = bar->state & (State_MouseOver | State_Sunken);
        const QRectF handle = slimHandleVisual(*bar, hovered);
        // Empty when there is nothing to scroll, and also for a handle of 4 pixels or less, since
        // thinned() takes 2 off each end.
        if (handle.isEmpty())
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        const QColor text = bar->palette.color(QPalette::WindowText);
        if (hovered) {
            // A faint track behind the wide handle while the pointer is on the bar.
            QColor track = text;
            track.setAlphaF(0.06);
            painter->setBrush(track);
            const QRectF groove = slimTrackVisual(*bar);
            // Half of the shorter side gives fully round ends in either orientation.
            const double r = std::min(groove.width(), groove.height()) / 2;
            painter->drawRoundedRect(groove, r, r);
        }
        QColor fill = text;
        // Pressed is tested first because `hovered` is also true then. The handle goes from 0.38
        // at rest to 0.5 under the pointer and 0.6 while held.
        fill.setAlphaF(bar->state & State_Sunken ? 0.6 : (hovered ? 0.5 : 0.38));
        painter->setBrush(fill);
        const double r = std::min(handle.width(), handle.height()) / 2;
        painter->drawRoundedRect(handle, r, r);
        painter->restore();
    }

private:
    // The handle's place along the whole bar (the arrow-less groove).
    static QRect slimHandleRect(const QStyleOptionSlider& bar) {
        const bool horizontal = bar.orientation == Qt::Horizontal;
        const QRect whole = bar.rect;
        const int length = horizontal ? whole.width() : whole.height();
        const int range = bar.maximum - bar.minimum;
        // With no range the handle fills the bar; slimHandleVisual() then draws nothing.
        int handleLength = length;
        if (range > 0) {
            // Worked out in double so that length times page step cannot overflow an int. For a
            // length of 200, a range of 300 and a page step of 100, the handle is 200 * 100 / 400
            // = 50 long, unless the minimum is larger.
            const double total = double(range) + double(bar.pageStep);
            handleLength = int(double(length) * double(bar.pageStep) / std::max(1.0, total));
            // The inner min() keeps the lower bound from passing the upper one on a bar shorter
            // than the minimum handle; std::clamp has undefined behaviour otherwise.
            handleLength = std::clamp(handleLength, std::min(length, kSlimBarMinHandle), length);
        }
        // The handle travels over what its own length leaves free. In the example above that is
        // 150 pixels, so position 150 of 0 to 300 puts its start at 75.
        const int start = sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                  length - handleLength, bar.upsideDown);
        return horizontal ? QRect(whole.left() + start, whole.top(), handleLength, whole.height())
                          : QRect(whole.left(), whole.top() + start, whole.width(), handleLength);
    }

    // The drawn handle: a thin line at rest along the far edge, the full width on hover.
    static QRectF slimHandleVisual(const QStyleOptionSlider& bar, bool hovered) {
        if (bar.maximum <= bar.minimum)
            return {};
        QRectF r = slimHandleRect(bar);
        return thinned(r, bar.orientation, hovered);
    }

    // Always the wide form, because the track is painted only in the hovered state.
    static QRectF slimTrackVisual(const QStyleOptionSlider& bar) {
        return thinned(QRectF(bar.rect), bar.orientation, true);
    }

    // Shortens the rectangle along the bar and narrows it across, against the bottom edge when
    // horizontal and the right edge when vertical.
    static QRectF thinned(QRectF r, Qt::Orientation orientation, bool hovered) {
        const double thickness = hovered ? kSlimBarWide : kSlimBarThin;
        const double along = 2;  // keeps the ends off the bar's ends
        if (orientation == Qt::Horizontal) {
            r.adjust(along, 0, -along, 0);
            r.setTop(r.bottom() - 1 - thickness);
            r.setHeight(thickness);
        } else {
            r.adjust(0, along, 0, -along);
            // setLeft() keeps the right edge, leaving the width one more than the thickness;
            // setWidth() then takes that pixel off the right as a gap. For a bar 12 wide and a
            // thickness of 6, the handle runs from 5 to 11.
            r.setLeft(r.right() - 1 - thickness);
            r.setWidth(thickness);
        }
        return r;
    }
};

}  // namespace

void applyAppStyle(QApplication& app) {
    // Once on the app style, a second call keeps it: the widgets stay polished by one style.
    if (!dynamic_cast<const SlimScrollBarStyle*>(QApplication::style())) {
        // create() returns null if the style is not available, and the application then keeps the
        // style it has. The proxy takes ownership of the Fusion style, and the application of the
        // proxy.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            app.setStyle(new SlimScrollBarStyle(fusion));
    }
}

void followAppearance(QApplication& app, const platform::Appearance& appearance) {
    // Set once directly, because the signal below reports only later changes.
    app.setPalette(appPalette(appearance.isDark()));
    // With the application as context object, the connection ends when either object is destroyed,
    // so the captured reference is not used after that.
    QObject::connect(&appearance, &platform::Appearance::isDarkChanged, &app, [&app](bool dark) {
        app.setPalette(appPalette(dark));
        // Custom-painted widgets resolve their colours at paint time; make sure every one of
        // them paints again.
        for (QWidget* w : QApplication::allWidgets())
            w->update();
    });
}

}  // namespace velnor::ui
