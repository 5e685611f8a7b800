#pragma once

// The controls of the remote tile layout's edit mode: the editing bar's hint, "Add Tile" menu and
// "Customize Layout" / "Done" button, and the controls laid over every tile while editing (remove,
// style, width). Every choice is written at once through the layout model; there is no cancel.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "features/remote/model/RemoteTileLayout.h"
#include "kit/TileEditOverlay.h"
#include "theme/Color.h"

class QMenu;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class SpringAnimation;

namespace remotetiles {
class TileCell;
}

namespace remoteediting {

// The spring of every edit-mode change: 0.25 s, critically damped.
inline constexpr double kEditSpringResponse = 0.25;
// The spring of the "Customize Layout" / "Done" label: 0.2 s, critically damped.
inline constexpr double kLabelSpringResponse = 0.2;

inline const QString kHintText = QStringLiteral("Drag to reorder \u00B7 tap to restyle or resize");

// A menu in the kit's colours of the appearance in use when it opens (a menu is a window of its
// own and would otherwise take the desktop's colours).
QMenu* makeKitMenu(QWidget* parent);

// Fades a widget in and out with the edit-mode spring; the widget is hidden once faded out and
// drawn directly once fully in. At once under reduce motion or while its window is not shown.
class Fader final : public QObject {
    Q_OBJECT
public:
    Fader(QWidget* widget, bool present);
    void setPresent(bool present);
    // 0 faded out, 1 fully in.
    double opacity() const;

private:
    void apply(double value);

    QWidget* widget_;
    SpringAnimation* spring_;
    bool present_;
};

// The accent capsule that enters and leaves edit mode: "slider.horizontal.3" and
// "Customize Layout", or "checkmark.circle.fill" and "Done" while editing. A change of label
// cross-fades while the capsule takes its new width.
class CustomizeButton final : public QAbstractButton {
    Q_OBJECT
public:
    CustomizeButton(bool editing, const theme::ThemeService* theme, QWidget* parent = nullptr);

    void setEditing(bool editing);
    bool isEditing() const { return editing_; }
    // What the label settles on.
    QString labelSymbol() const;
    QString labelText() const;
    // 0 showing "Customize Layout", 1 showing "Done".
    double labelProgress() const { return progress_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double labelWidth(bool editing) const;
    void setProgress(double progress);

    const theme::ThemeService* theme_;
    bool editing_;
    double progress_;
    SpringAnimation* spring_;
};

// The "Add Tile" menu: a capsule of the accent at 12 % with "plus.circle.fill" and the words in
// the accent; its entries are the tiles that can be added, titled word by word with their
// symbols.
class AddTileButton final : public QToolButton {
    Q_OBJECT
public:
    AddTileButton(const theme::ThemeService* theme, QWidget* parent = nullptr);

    // Offers these tiles, in this order; the entries are made again only when they change.
    void setTiles(const QList<remote::RTileKey>& keys);
    const QList<remote::RTileKey>& tiles() const { return tiles_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void tileChosen(remote::RTileKey key);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildMenu();

    const theme::ThemeService* theme_;
    QList<remote::RTileKey> tiles_;
};

}  // namespace remoteediting

namespace remotetiles {

// The controls over one tile while editing, spread over the card: the remove button at the
// top-leading corner, the style menu at the bottom-leading corner and, with two or more slots per
// row, the width selector at the bottom-trailing corner, all in the card's colour. They enter and
// leave scaled from 0.95 and faded. Presses on the controls stay with them; presses elsewhere
// fall through to the cell (a drag of the tile).
class EditOverlay final : public QWidget {
    Q_OBJECT
public:
    // Lays itself over `cell` and follows its size. `slotsPerRow` tells the grid's slots;
    // `changed` runs after every write of a width or style (the grid shows it).
    EditOverlay(TileCell* cell, remote::RemoteTileLayout& layout, std::function<int()> slotsPerRow,
                std::function<void()> changed);

    remote::RTileKey key() const;
    QAbstractButton* removeButton() const { return remove_; }
    QToolButton* styleButton() const { return style_; }
    QMenu* styleMenu() const;
    QWidget* widthSelector() const { return selector_; }
    // "1/3", "2/3" and "Full", in that order.
    const QList<QAbstractButton*>& widthButtons() const { return widthButtons_; }

    // What the controls show now.
    remote::TileStyleVariant currentStyle() const;
    // The slot count of the stored width (1, 2 or 3): the width button it selects.
    int selectedWidthSlots() const;
    bool showsWidthSelector() const { return !selector_->isHidden(); }
    theme::ColorPair tileColor() const;

    // Whether the controls are shown or on their way in.
    bool isShown() const { return shown_; }
    // 0 gone, 1 fully in.
    double appearProgress() const;
    // Re-reads the layout: the selector's presence and what is selected.
    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setShown(bool shown);
    void applyAppear(double progress);
    void place();
    void placeStyleAndWidth();
    void rebuildStyleMenu();

    TileCell* cell_;
    QPointer<remote::RemoteTileLayout> layout_;
    std::function<int()> slotsPerRow_;
    std::function<void()> changed_;
    QAbstractButton* remove_ = nullptr;
    QToolButton* style_ = nullptr;
    QWidget* selector_ = nullptr;
    QList<QAbstractButton*> widthButtons_;
    bool shown_ = false;
    SpringAnimation* appear_ = nullptr;
    editcontrols::EditControlPlaces places_;
};

}  // namespace remotetiles

}  // namespace velnor::ui
