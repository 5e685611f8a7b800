#pragma once

// The frame the Settings sheets share: a window-modal dialog of a fixed size with the title at
// the leading edge and "Done" (the default button in the active palette's accent, so Return
// closes) at the trailing one, padded 20 sideways and 16 above and below, a divider under them,
// and the body below. Its controls follow the active palette's accent.

#include <QDialog>
#include <functional>
#include <optional>

#include "kit/ConfirmationSheet.h"
#include "theme/Color.h"

class QVBoxLayout;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::settings {

class SheetFrame : public QDialog {
    Q_OBJECT
public:
    // `background` fills the whole sheet; none: the window's own colour shows.
    SheetFrame(const QString& title, QSize size, const theme::ThemeService* theme,
               std::optional<theme::ColorPair> background = std::nullopt,
               QWidget* parent = nullptr);

    ui::SheetButton* doneButton() const { return done_; }
    // The column under the divider; it takes the rest of the sheet's height.
    QVBoxLayout* body() const { return body_; }
    // A new fixed height; the sheet's top edge stays where it is.
    void setSheetHeight(int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<theme::ColorPair> background_;
    ui::SheetButton* done_;
    QVBoxLayout* body_;
};

// Opens `sheet` window-modal over its parent (no nested event loop). `onClosed` runs once the
// sheet has closed, however it was closed; the sheet deletes itself.
void presentSheet(QDialog* sheet, std::function<void()> onClosed = {});

}  // namespace velnor::settings
