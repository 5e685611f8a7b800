#pragma once

// The theme sheet: every palette as a card in one sideways-scrolling row, the active one marked,
// a delete badge on the user's own palettes and a trailing "New" card that opens the editor for a
// new palette made from one anchor colour. Every change goes straight through the theme store.

#include <QAbstractButton>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <array>
#include <functional>

#include "features/settings/view/SheetFrame.h"
#include "theme/Color.h"
#include "theme/ThemePalette.h"

class QHBoxLayout;
class QPushButton;

namespace velnor::theme {
class ThemeService;
}
namespace velnor::ui::hw {
class TextLine;
}

namespace velnor::settings {

class CustomThemeEditor;

// The colours a palette is shown in, one value per appearance.
namespace palettecolors {
// anchorLight in the light appearance, anchorDark in the dark.
theme::ColorPair accent(const theme::ThemePalette& palette);
// anchorLight at opacity 0.1 in the light appearance, anchorDark at 0.18 in the dark.
theme::ColorPair tint(const theme::ThemePalette& palette);
}  // namespace palettecolors

// Three concentric rings in one colour (46 / 32 / 18 across, showing 0.85 / 0.62 / 0.95 of the
// circle), each a faint flat track with a round-capped arc from the top, clockwise. The rings
// keep their sizes; a larger frame only adds room around them.
class ThemeRingsPreview : public QWidget {
    Q_OBJECT
public:
    struct Ring {
        double diameter;
        double fraction;
    };
    static constexpr std::array<Ring, 3> kRings{{{46, 0.85}, {32, 0.62}, {18, 0.95}}};
    static constexpr double kLineWidth = 4;
    static constexpr double kTrackOpacity = 0.14;
    // The smallest frame that holds the outer ring's stroke.
    static constexpr int kMinimumFrame = 50;

    ThemeRingsPreview(const theme::ColorPair& anchor, int frame, QWidget* parent = nullptr);

    const theme::ColorPair& anchor() const { return anchor_; }
    void setAnchor(const theme::ColorPair& anchor);
    QSize sizeHint() const override { return QSize(frame_, frame_); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    theme::ColorPair anchor_;
    int frame_;
    QImage cache_;
    QRgb cachedColor_ = 0;
};

// One palette of the row: the rings in the palette's accent and its name below, on a rounded
// card that is tinted and outlined while the palette is active. Its badge sits 5 right of and 5
// above the card's top-trailing corner: a check mark while active, else a delete button for a
// palette that can be deleted. A click anywhere on the card (the badge aside) selects it.
class ThemeCard : public QAbstractButton {
    Q_OBJECT
public:
    // Room outside the card that the badge reaches into (above and to the trailing side).
    static constexpr int kBadgeRoom = 7;
    static constexpr int kBadgeBox = 18;
    static constexpr int kMaxNameWidth = 120;

    ThemeCard(const theme::ThemePalette& palette, bool isActive, std::function<void()> onSelect,
              std::function<void()> onDelete = {}, QWidget* parent = nullptr);

    const theme::ThemePalette& themePalette() const { return palette_; }
    void setThemePalette(const theme::ThemePalette& palette);
    bool isActive() const { return active_; }
    void setActive(bool active);

    bool showsCheckmark() const { return active_; }
    bool showsDeleteBadge() const;
    // The delete badge (null for a palette that cannot be deleted); hidden while active.
    QAbstractButton* deleteButton() const { return delete_; }
    // The name as drawn on one line: line breaks and control characters become spaces.
    QString displayName() const;
    // The card itself, inside the widget (which also holds the badge's room).
    QRect cardRect() const;
    QRect badgeRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    theme::ThemePalette palette_;
    bool active_;
    std::function<void()> onSelect_;
    std::function<void()> onDelete_;
    ThemeRingsPreview* preview_;
    QAbstractButton* delete_ = nullptr;
};

// The trailing card: a dashed circle with a plus and "New"; opens the editor.
class NewThemeCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit NewThemeCard(QWidget* parent = nullptr);
    QRect cardRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

// The row of palettes: the built-in ones, the user's own in stored order, then "New". Follows
// the store's active palette and palette list as they change. Scrolls sideways, without a bar.
class ThemePicker : public QScrollArea {
    Q_OBJECT
public:
    explicit ThemePicker(theme::ThemeService& theme, QWidget* parent = nullptr);

    // The palette cards in row order ("New" not included).
    QList<ThemeCard*> cards() const;
    NewThemeCard* newCard() const { return new_; }
    bool showingEditor() const;
    CustomThemeEditor* editor() const;
    // What the "New" card does: opens a fresh editor over this window.
    void openEditor();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    ThemeCard* makeCard(const theme::ThemePalette& palette);
    void syncCustomCards();
    void syncActive();

    theme::ThemeService& theme_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    QList<ThemeCard*> builtIn_;
    QList<ThemeCard*> custom_;
    NewThemeCard* new_;
    QPointer<CustomThemeEditor> editor_;
};

// The sheet: the title "Theme" with "Done", a divider, and below it the caption and the row.
class ThemeSheet : public SheetFrame {
    Q_OBJECT
public:
    static constexpr QSize kSize{540, 560};

    explicit ThemeSheet(theme::ThemeService& theme, QWidget* parent = nullptr);

    ThemePicker* picker() const { return picker_; }

private:
    ThemePicker* picker_;
};

// Opens the theme sheet window-modal over `parent` (no nested event loop). `onClosed` runs once
// the sheet has closed, however it was closed; the sheet deletes itself.
ThemeSheet* openThemeSheet(QWidget* parent, theme::ThemeService& theme,
                           std::function<void()> onClosed = {});

}  // namespace velnor::settings
