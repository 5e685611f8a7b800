#pragma once

// The editor for a new palette: pick an anchor colour, name it, add it. Opens over the theme
// sheet; each opening starts with an empty name and the default anchor.

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

#include "kit/ConfirmationSheet.h"
#include "theme/Color.h"

class QColorDialog;
class QLineEdit;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::settings {

class ThemeRingsPreview;

// A swatch button showing one opaque colour.
class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(const theme::Color& color, QWidget* parent = nullptr);
    const theme::Color& color() const { return color_; }
    void setColor(const theme::Color& color);
    QSize sizeHint() const override { return QSize(44, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    theme::Color color_;
};

class CustomThemeEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize{380, 420};
    static constexpr int kPreviewFrame = 88;
    static constexpr int kNameMaxWidth = 200;
    // The anchor every opening starts with: red 48, green 176, blue 199.
    static theme::Color defaultAnchor() { return theme::Color::fromRgb255(48, 176, 199); }

    explicit CustomThemeEditor(theme::ThemeService& theme, QWidget* parent = nullptr);

    const theme::Color& anchor() const { return anchor_; }
    // Any colour becomes its opaque sRGB form.
    void setAnchor(const QColor& color);
    QString name() const;

    // "Add": adds a palette from the name and the anchor (not made active) and closes.
    void add();
    // The colour well: a window-modal colour chooser without transparency. The preview follows
    // the chooser's current colour; cancelling it puts the previous colour back.
    void chooseColor();

    ui::SheetButton* cancelButton() const { return cancel_; }
    ui::SheetButton* addButton() const { return add_; }
    QLineEdit* nameField() const { return name_; }
    ColorWell* colorWell() const { return well_; }
    ThemeRingsPreview* preview() const { return preview_; }
    // The open colour chooser, if any.
    QColorDialog* colorDialog() const;

private:
    theme::ThemeService& theme_;
    theme::Color anchor_;
    ui::SheetButton* cancel_;
    ui::SheetButton* add_;
    ThemeRingsPreview* preview_;
    ColorWell* well_;
    QLineEdit* name_;
    QPointer<QColorDialog> colorDialog_;
};

}  // namespace velnor::settings
