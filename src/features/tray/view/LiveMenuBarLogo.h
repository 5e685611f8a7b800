#pragma once

#include <QIcon>
#include <QImage>
#include <optional>

namespace velnor::ui {

// The tray's mark: the waveform stroked 1.6 wide with round caps and joins in a 22 x 16 frame,
// in the text colour of the desktop's light or dark scheme (tray hosts here do not recolour
// images). It is drawn once per scheme and kept; a change of scheme draws it again, nothing else
// does.
class LiveMenuBarLogo {
public:
    static constexpr double kWidth = 22;
    static constexpr double kHeight = 16;
    static constexpr double kLineWidth = 1.6;

    // The mark at `scale` in the given scheme; a null image when nothing could be drawn.
    static QImage render(bool dark, double scale);
    // The icon for the scheme: the mark at scale 2 (and 1), else the "waveform" symbol, else an
    // empty icon.
    QIcon renderedImage(bool dark);
    // How many times the mark has been drawn (tests).
    int renderCount() const { return renders_; }

private:
    std::optional<bool> dark_;
    QIcon icon_;
    int renders_ = 0;
};

}  // namespace velnor::ui
