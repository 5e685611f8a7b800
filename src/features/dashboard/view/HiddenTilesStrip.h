#pragma once

// The card of hidden zones shown above the rows in edit mode: "Hidden Tiles" and one chip per
// hidden zone, in the natural zone order. A chip brings its zone back as a new tile at the end.
// The strip takes no room when nothing is hidden or edit mode is off. It is drawn as a tile card
// (fill and shadows), lined up with the tiles below it.

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "kit/SoftTile.h"
#include "zones/DashboardModel.h"

namespace velnor::ui {

class DashboardEditor;

class HiddenTilesStrip final : public SoftTile {
    Q_OBJECT
public:
    explicit HiddenTilesStrip(DashboardEditor& editor, QWidget* parent = nullptr);

    // The zones the chips show now, in order.
    const QList<dashboard::DashboardZone>& zones() const { return zones_; }
    const QList<QAbstractButton*>& chips() const { return chips_; }
    // Re-reads the hidden zones and edit mode.
    void sync();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChips();

    DashboardEditor& editor_;
    QList<dashboard::DashboardZone> zones_;
    QList<QAbstractButton*> chips_;
    int minColumn_ = 100;
};

}  // namespace velnor::ui
