/*
 * Builds a modal dialog with a fixed header and an empty body layout that callers fill through
 * body(), then opens it without blocking. Done, Return and Enter all end in QDialog::accept, while
 * other keys keep QDialog's handling, so Escape rejects. Either way finished is emitted, and
 * presentSheet hangs its callback on that signal.
 */
#include "features/settings/view/SheetFrame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/ConfirmationSheet.h"
#include "kit/ControlAccent.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"

namespace velnor::settings {

using ui::hw::TextLine;
using ui::hw::Tint;

SheetFrame::SheetFrame(const QString& title, QSize size, const theme::ThemeService* theme,
                       std::optional<theme::ColorPair> background, QWidget* parent)
    : QDialog(parent), background_(std::move(background)) {
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedSize(size);
    setSizeGripEnabled(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 16);
    auto* titleLine =
        new TextLine(title, ui::hw::font::make(ui::hw::font::kTitle3, QFont::DemiBold),
                     Tint::primary(), theme, this);
    titleLine->setHugging(true);
    header->addWidget(titleLine, 0, Qt::AlignVCenter);
    header->addStretch(1);
    done_ = new ui::SheetButton(QStringLiteral("Done"), ui::SheetAction::Role::normal, this);
    done_->setDefault(true);
    done_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new ui::hw::Hairline(Qt::Horizontal, 0, this));

    // A window of its own: its switches, links and Done take the palette's accent.
    ui::followThemeAccent(*this, theme);

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    column->addLayout(body_, 1);
}

void SheetFrame::setSheetHeight(int height) {
    // Height alone is not enough to skip: both limits must match too, so a sheet that merely
    // happens to be this tall still gets pinned.
    if (height == this->height() && minimumHeight() == height && maximumHeight() == height)
        return;
    // Read before the resize, so that a top-level sheet shifted by it can be put back.
    const QPoint topLeft = pos();
    setFixedHeight(height);
    if (isWindow() && pos() != topLeft)
        move(topLeft);
}

void SheetFrame::paintEvent(QPaintEvent* event) {
    if (!background_) {
        QDialog::paintEvent(event);
        return;
    }
    // The colour is resolved at each paint rather than stored, so a repaint picks up the current
    // one.
    QPainter p(this);
    p.fillRect(rect(), ui::resolveColor(*this, *background_));
}

void SheetFrame::keyPressEvent(QKeyEvent* event) {
    // Return presses Done (what a default push button would do).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Going through click() runs whatever is connected to the button, and does nothing while
        // it is disabled; the key is consumed either way.
        done_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void presentSheet(QDialog* sheet, std::function<void()> onClosed) {
    // The sheet must be allocated with new, and callers should not use their pointer after it
    // closes unless it is guarded, for example by QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (onClosed)
        QObject::connect(sheet, &QDialog::finished, sheet, [onClosed](int) { onClosed(); });
    sheet->open();
}

}  // namespace velnor::settings
