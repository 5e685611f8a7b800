#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

namespace velnor::ui {

// The tray's mark: the waveform stroked 1.6 wide with round caps and joins in a 22 x 16 frame.
// A panel draws it in its own colours where it can: the app installs it as a symbolic icon of the
// desktop's theme (`symbolicSvg`, named `iconName()`), a filled outline that hosts colour as they
// colour their own symbols. Hosts that draw the item's pictures, and an X11 tray, get a picture
// that carries its own contrast, as the panel's colour is not known: the line in white inside a
// black edge (`kEdgeWidth` each side, the line inset to keep it in the frame), so the line stands
// out from a dark panel, the edge from a light one, and one of them from any grey between by 3:1
// or more. It is drawn once per run and stays the same whatever the app's appearance.
class LiveMenuBarLogo {
public:
    static constexpr double kWidth = 22;
    static constexpr double kHeight = 16;
    static constexpr double kLineWidth = 1.6;
    static constexpr double kEdgeWidth = 1;
    static constexpr QRgb kLineColor = 0xFFFFFFFF;
    static constexpr QRgb kEdgeColor = 0xFF000000;
    // The symbolic icon's own colour, for a renderer that does not colour it: a mid grey, about
    // 4.6:1 on white and on black.
    static constexpr QRgb kMarkColor = 0xFF757575;

    // The mark at `scale`; a null image when nothing could be drawn.
    static QImage render(double scale);
    // The name of the mark's icon in the desktop's icon theme: "<app identifier>-symbolic".
    static QString iconName();
    // The mark as a symbolic SVG icon on a 22 x 22 canvas: the line's outline, where the picture
    // has it, filled in kMarkColor as the theme's text colour (hosts that colour symbolic icons
    // replace it).
    static QByteArray symbolicSvg();
    // The icon: the mark at scale 2 (and 1), else the "waveform" symbol, else an empty icon.
    QIcon renderedImage();
    // How many times the mark has been drawn (tests).
    int renderCount() const { return renders_; }

private:
    bool rendered_ = false;
    QIcon icon_;
    int renders_ = 0;
};

}  // namespace velnor::ui
