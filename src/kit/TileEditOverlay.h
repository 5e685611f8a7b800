#pragma once

// The controls a tile card shows in edit mode, drawn over the card: the remove button at the
// top-left corner, the style menu at the bottom-left and, where a row holds two or more slots,
// the width picker at the bottom-right. A press and move anywhere else on the card starts
// dragging the tile. The controls take the colour of the zone's status.

#include <QAbstractButton>
#include <QGraphicsEffect>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "kit/DragReorder.h"
#include "theme/Color.h"
#include "zones/DashboardLayout.h"
#include "zones/DashboardModel.h"

class QMenu;
class QPainter;

namespace velnor::ui {

class SpringAnimation;
class TileCard;

// A graphics effect that draws its widget scaled about the widget's centre at an opacity: the
// look of edit controls coming and going and of a dragged tile.
class ScaleFadeEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    virtual double scale() const = 0;
    virtual double opacity() const = 0;
    void draw(QPainter* painter) override;
};

// The look of editing controls on their way in or out: faded and scaled from 0.95 about the
// centre as `progress` goes from 0 to 1.
class AppearEffect final : public ScaleFadeEffect {
public:
    using ScaleFadeEffect::ScaleFadeEffect;
    void setProgress(double progress);

protected:
    double scale() const override { return 0.95 + 0.05 * progress_; }
    double opacity() const override { return std::clamp(progress_, 0.0, 1.0); }

private:
    double progress_ = 1;
};

// Painting shared by the editing controls of the dashboards.
namespace editcontrols {

// "minus.circle.fill" in its own colours (a red disc with a white bar) on a control-coloured disc
// inset by 2 points; darker while pressed.
void paintRemove(const QWidget& widget, QPainter& p, const QRectF& glyph, bool down);
// One width choice: its symbol white on a rounded box of `color` when current, otherwise in
// `color` at 85 % (full while pressed).
void paintWidthChoice(const QWidget& widget, QPainter& p, const QRectF& box, const QRectF& glyph,
                      const QString& icon, const theme::ColorPair& color, bool current, bool down);
// The plate under the width choices: the regular material with a thin rim of `rim` at 25 %.
void paintWidthPlate(const QWidget& widget, QPainter& p, const QRectF& plate,
                     const theme::ColorPair& rim);

// What the controls draw must clear the content by this much.
inline constexpr int kClearance = 4;

// Where a tile's style and width controls stand, in the card's coordinates. Along the card's
// bottom edge (style at the leading, width at the trailing corner, `inset` from the edges) while
// they clear the content, whose drawing ends at `contentBottom`. On a card too short for that
// they sit in a band over the header row (centred on `headerCentreY`) at its trailing end, the
// style before the width: the header gives way, never the tile's figure. Each control keeps
// `pad` of transparent room around what it draws.
struct EditControlPlaces {
    QPoint style;
    QPoint width;
    bool overHeader = false;
    // Over the header: the part of the header row the controls stand on, which is painted over
    // with the card's fill so the header's own words do not show through them. Empty otherwise.
    QRect band;
};
EditControlPlaces placeEditControls(QSize card, QSize style, QSize width, bool widthShown,
                                    int contentBottom, int headerCentreY, int inset, int pad);
// The pixels to spare between the content and the controls standing along the card's bottom
// edge; negative by what the card lacks for them there.
int bottomRowSpare(QSize card, QSize style, QSize width, bool widthShown, int contentBottom,
                   int inset, int pad);
// Moves `style` and `width` (children of `overlay`) to their places over `card`, whose header row
// is `header` and whose content is `content` (both in `card`'s coordinates), and keeps them in
// `places`; the overlay repaints when the header band it paints (paintHeaderBand) moved.
void placeEditControlsOver(EditControlPlaces& places, QWidget& overlay, QWidget& style,
                           QWidget& width, bool widthShown, const QWidget& card,
                           const QRect& header, const QWidget* content, int inset, int pad);
// Paints the band of `places` (nothing when it is empty).
void paintHeaderBand(const QWidget& widget, QPainter& p, const EditControlPlaces& places);
// Where a content widget's drawing ends in `in`'s coordinates: its natural height from its top,
// however much room its layout gave it.
int contentBottom(const QWidget& content, const QWidget& in);

}  // namespace editcontrols

// While shown, the card keeps room below its content for the style and width controls, so they
// stand along its bottom edge without covering a figure (the card grows by what it lacks, and
// no more).
class TileEditOverlay final : public QWidget {
    Q_OBJECT
public:
    // Becomes a child of the card and follows the card's size. It reads the tile's stored width
    // and style from `store` and the row's slot count from `slotsPerRow`; what the user asks for
    // goes out through the signals below.
    TileEditOverlay(TileCard* card, const dashboard::DashboardLayoutStore& store,
                    std::function<int()> slotsPerRow);

    TileCard* card() const { return card_; }
    QAbstractButton* removeButton() const { return remove_; }
    QToolButton* styleButton() const { return style_; }
    QMenu* styleMenu() const;
    // The three width buttons ("1/3", "2/3", "Full"), hidden with the picker below two slots.
    const QList<QAbstractButton*>& widthButtons() const { return widthButtons_; }
    QWidget* widthPicker() const { return picker_; }
    // The slot count the picker marks: the stored width's slots, before any capping.
    int currentWidthSlots() const;
    dashboard::TileStyleVariant currentStyle() const;
    theme::ColorPair controlColor() const;

    // Re-reads the stored style and width, the status colour and the slots per row.
    void sync();

    // Shows or hides the controls: scaling from 0.95 and fading in, the reverse on the way out
    // (at once under reduce motion or while the card is not on screen). While leaving, the
    // controls take no clicks.
    void setShown(bool shown);
    // Whether the controls are shown or on their way in.
    bool isShown() const { return shown_; }
    // Where the style and width controls stand now.
    const editcontrols::EditControlPlaces& places() const { return places_; }

signals:
    // Each asked for once the click that asks has been handled (the card may go with its tile).
    void removeRequested(const dashboard::DashboardTile& tile);
    void widthRequested(dashboard::TileSize size, const dashboard::DashboardTile& tile);
    void styleRequested(dashboard::TileStyleVariant style, const dashboard::DashboardTile& tile);
    // The card is being dragged away.
    void dragStarted(TileCard* card);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    editcontrols::EditControlPlaces places_;
    void placeControls();
    void placeStyleAndWidth();
    void paintEvent(QPaintEvent* event) override;
    void rebuildStyleMenu();
    bool widthChoice() const;
    // Emits `signal` after the current event, unless the overlay is gone by then.
    void later(std::function<void()> signal);

    TileCard* card_;
    // Cards waiting for deletion may outlive the screen and its store.
    QPointer<const dashboard::DashboardLayoutStore> store_;
    std::function<int()> slotsPerRow_;
    QAbstractButton* remove_ = nullptr;
    QToolButton* style_ = nullptr;
    QWidget* picker_ = nullptr;
    QList<QAbstractButton*> widthButtons_;
    DragGesture press_;
    bool shown_ = false;
    SpringAnimation* appear_ = nullptr;
};

}  // namespace velnor::ui
