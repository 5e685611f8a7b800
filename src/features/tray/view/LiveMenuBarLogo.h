#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

namespace velnor::ui {

// The tray's mark: the waveform stroked 1.6 wide with round caps and joins in a 22 x 16 frame.
// A panel draws it in its own colours where it can: the app installs it as a symbolic icon of the
// desktop's theme (`symbolicSvg`, named `iconName()`), a filled outline that hosts colour as they
// colour their own symbols. Hosts that take only pictures, and an X11 tray, get it drawn in a mid
// grey that reads on a light and on a dark panel alike (`kMarkColor`: about 4.6:1 on white and on
// black). It is drawn once per run and stays the same whatever the app's appearance.
class LiveMenuBarLogo {
public:
    static constexpr double kWidth = 22;
    static constexpr double kHeight = 16;
    static constexpr double kLineWidth = 1.6;
    static constexpr QRgb kMarkColor = 0xFF757575;

    // The mark at `scale`; a null image when nothing could be drawn.
    static QImage render(double scale);
    // The name of the mark's icon in the desktop's icon theme: "<app identifier>-symbolic".
    static QString iconName();
    // The mark as a symbolic SVG icon on a 22 x 22 canvas: its outline filled in kMarkColor as
    // the theme's text colour (hosts that colour symbolic icons replace it).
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
