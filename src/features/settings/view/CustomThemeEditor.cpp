/*
 * Builds a dialog that turns one picked colour and a typed name into a new palette. The anchor
 * colour is the state the parts share: setAnchor writes it and pushes it to both the rings preview
 * and the swatch, so the three stay in step. A click on the swatch opens a colour chooser whose
 * changes run through setAnchor, and closing the chooser either keeps the selected colour or puts
 * the earlier one back. No palette reaches the theme service before add, which hands over the name
 * and the anchor and then closes the dialog.
 */
#include "features/settings/view/CustomThemeEditor.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "features/settings/view/ThemeSheet.h"
#include "kit/ConfirmationSheet.h"
#include "kit/ControlAccent.h"
#include "kit/HardwareWidgets.h"
#include "kit/KitColors.h"
#include "theme/ThemeService.h"

namespace velnor::settings {

using ui::resolveColor;
using ui::hw::TextLine;
using ui::hw::Tint;

namespace {

// Converts to RGB first, since a QColor may hold HSV or another form, then overrides the alpha:
// red at half opacity comes out as full red with alpha 1.
theme::Color opaque(const QColor& color) {
    theme::Color c = theme::rgbaComponents(color.toRgb());
    c.alpha = 1;
    return c;
}

// The preview takes a pair of colours. With the same colour in both halves it shows the anchor
// whichever half it reads.
theme::ColorPair both(const theme::Color& c) {
    return theme::ColorPair(c, c);
}

// The rounded box behind the editor's two settings.
class SettingsBox : public QWidget {
public:
    explicit SettingsBox(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        // Resolved against this widget at every paint, so there is no stored colour to refresh.
        p.fillPath(path, resolveColor(*this, ui::secondaryLabelColor(), 0.08));
    }
};

TextLine* bodyLine(const QString& text, theme::ThemeService& theme, QWidget* parent) {
    auto* line = new TextLine(text, ui::hw::font::make(13), Tint::primary(), &theme, parent);
    line->setHugging(true);
    return line;
}

}  // namespace

// --- ColorWell -----------------------------------------------------------------------------------

ColorWell::ColorWell(const theme::Color& color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
    setAccessibleName(QStringLiteral("Anchor Colour"));
    // Tab reaches the well but a click does not move the focus to it, so the caret stays in the
    // name field while a colour is picked.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ColorWell::setColor(const theme::Color& color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, because the pen is centred on the path: the 1-wide stroke then
    // lies wholly inside the widget.
    const QRectF bezel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outer;
    outer.addRoundedRect(bezel, 6, 6);
    p.fillPath(outer, resolveColor(*this, ui::controlBackgroundColor()));
    p.strokePath(outer,
                 QPen(resolveColor(*this, ui::primaryLabelColor(), isDown() ? 0.3 : 0.18), 1));
    QPainterPath swatch;
    // Together with the bezel's half pixel this leaves 4 on each side: at the hinted 44 × 24 the
    // swatch is 36 × 16.
    swatch.addRoundedRect(bezel.adjusted(3.5, 3.5, -3.5, -3.5), 3.5, 3.5);
    p.fillPath(swatch, color_.toQColor());
    if (hasFocus())
        p.strokePath(outer, ui::focusRingPen(*this));
}

// --- CustomThemeEditor ---------------------------------------------------------------------------

CustomThemeEditor::CustomThemeEditor(theme::ThemeService& theme, QWidget* parent)
    : QDialog(parent), theme_(theme), anchor_(defaultAnchor()) {
    setWindowTitle(QStringLiteral("New Theme"));
    ui::followThemeAccent(*this, &theme);
    setWindowModality(Qt::WindowModal);
    setFixedSize(kSize);
    setSizeGripEnabled(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header. Neither button answers Return: a name typed into the field is never added by
    // accident.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    cancel_ = new ui::SheetButton(QStringLiteral("Cancel"), ui::SheetAction::Role::cancel, this);
    cancel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(cancel_, &QAbstractButton::clicked, this, &QDialog::reject);
    header->addWidget(cancel_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* title = new TextLine(QStringLiteral("New Theme"),
                               ui::hw::font::make(ui::hw::font::kHeadline, QFont::DemiBold),
                               Tint::primary(), &theme, this);
    title->setHugging(true);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    add_ = new ui::SheetButton(QStringLiteral("Add"), ui::SheetAction::Role::normal, this);
    add_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont addFont = add_->font();
    addFont.setWeight(QFont::DemiBold);
    add_->setFont(addFont);
    connect(add_, &QAbstractButton::clicked, this, &CustomThemeEditor::add);
    header->addWidget(add_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new ui::hw::Hairline(Qt::Horizontal, 0, this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(22);
    // The preview and the well both start from the anchor set in the initialiser list. Later
    // changes must go through setAnchor, or one of them keeps the old colour.
    preview_ = new ThemeRingsPreview(both(anchor_), kPreviewFrame, this);
    body->addSpacing(8);
    body->addWidget(preview_, 0, Qt::AlignHCenter);

    auto* box = new SettingsBox(this);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(14);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(bodyLine(QStringLiteral("Anchor Colour"), theme, box), 0,
                         Qt::AlignVCenter);
    colourRow->addStretch(1);
    well_ = new ColorWell(anchor_, box);
    connect(well_, &QAbstractButton::clicked, this, &CustomThemeEditor::chooseColor);
    colourRow->addWidget(well_, 0, Qt::AlignVCenter);
    rows->addLayout(colourRow);
    rows->addWidget(new ui::hw::Hairline(Qt::Horizontal, 0, box));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(bodyLine(QStringLiteral("Name"), theme, box), 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    name_ = new QLineEdit(box);
    name_->setPlaceholderText(QStringLiteral("Custom"));
    name_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name_->setMaximumWidth(kNameMaxWidth);
    name_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nameRow->addWidget(name_, 1, Qt::AlignVCenter);
    rows->addLayout(nameRow);
    body->addWidget(box);

    auto* caption = new TextLine(
        QStringLiteral("Your accent flows through every ring, bar, and chart. Battery stays green "
                       "and energy keeps its yellow spark."),
        ui::hw::font::make(12), Tint::secondary(), &theme, this);
    caption->setWrap(true);
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    body->addWidget(caption);
    body->addStretch(1);
    column->addLayout(body, 1);

    // The dialog is not shown yet. Qt remembers the focus widget and gives it the keyboard once
    // the window is active.
    name_->setFocus();
}

void CustomThemeEditor::setAnchor(const QColor& color) {
    // The check comes before any write, so an invalid colour leaves anchor, preview and well as
    // they were.
    if (!color.isValid())
        return;
    anchor_ = opaque(color);
    preview_->setAnchor(both(anchor_));
    well_->setColor(anchor_);
}

QColorDialog* CustomThemeEditor::colorDialog() const {
    return colorDialog_;
}

// The raw text, neither trimmed nor defaulted. The placeholder is not part of it: an untouched
// field gives an empty string, and add passes that on as it is.
QString CustomThemeEditor::name() const {
    return name_->text();
}

void CustomThemeEditor::add() {
    // The new palette is not made active; one click on its card does that.
    theme_.addCustomTheme(name_->text(), anchor_);
    accept();
}

void CustomThemeEditor::chooseColor() {
    // One chooser at a time: a second click brings the open one forward.
    if (colorDialog_) {
        colorDialog_->raise();
        return;
    }
    // Taken before the live changes overwrite the anchor; this copy is what cancelling restores.
    const QColor previous = anchor_.toQColor();
    auto* dialog = new QColorDialog(previous, this);
    // The palette is opaque: no transparency is offered. Qt's own chooser reports every change
    // as it happens, so the preview follows it live.
    dialog->setOptions(QColorDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    colorDialog_ = dialog;
    connect(dialog, &QColorDialog::currentColorChanged, this,
            [this](const QColor& color) { setAnchor(color); });
    // Runs for both ways of closing. If the anchor was teal and the user moved through red and
    // then cancelled, teal comes back. The pointer is cleared here, without waiting for the
    // dialog's deletion, so the next click opens a new chooser rather than raising a finished one.
    connect(dialog, &QDialog::finished, this, [this, dialog, previous](int result) {
        setAnchor(result == QDialog::Accepted ? dialog->selectedColor() : previous);
        colorDialog_ = nullptr;
    });
    // Returns at once, unlike exec; the two connections above do the rest.
    dialog->open();
}

}  // namespace velnor::settings
