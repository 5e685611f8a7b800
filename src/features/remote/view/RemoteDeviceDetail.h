#pragma once

// The device page of the Remote Monitor screen: everything shown about the one selected device.

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <optional>

#include "features/remote/view/StackLayouts.h"
#include "platform/Clock.h"
#include "remote/RemoteDevice.h"
#include "theme/Color.h"

class QHBoxLayout;
class QVBoxLayout;

namespace velnor::remote {
class RemoteMonitorService;
class RemoteTileLayout;
}  // namespace velnor::remote
namespace velnor::theme {
class ThemeService;
}
namespace velnor::ui {

namespace remoteediting {
class AddTileButton;
class CustomizeButton;
class Fader;
}  // namespace remoteediting

class RemoteTileGrid;
class Spinner;
class SymbolView;
class TileText;

namespace remotescreen {

// Figures older than this are flagged as possibly outdated.
inline constexpr std::chrono::seconds kStaleAfter{90};

// Whether a record set at `timestamp` is stale at `now`: more than 90 s old. A time ahead of
// `now` is not stale; a missing (invalid) time is.
bool isStale(const QDateTime& timestamp, const QDateTime& now);
// How long until a record that is fresh at `now` turns stale (at least 1 ms); none when it is
// stale already.
std::optional<std::chrono::milliseconds> timeUntilStale(const QDateTime& timestamp,
                                                        const QDateTime& now);

// The card look of the screen's own cards: the control background in a rounded rectangle and
// an inner border (the primary label colour at 7 %, 0.5 points, unless set otherwise).
class RemoteCardFrame : public QWidget {
    Q_OBJECT
public:
    explicit RemoteCardFrame(double radius, QWidget* parent = nullptr);
    void setBorder(const theme::ColorPair& color, double opacity, double width);
    double borderOpacity() const { return borderOpacity_; }
    double borderWidth() const { return borderWidth_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
    theme::ColorPair borderColor_;
    double borderOpacity_ = 0.07;
    double borderWidth_ = 0.5;
};

// The borderless "Devices" control: a chevron and the word, both in the accent.
class BackControl final : public QAbstractButton {
    Q_OBJECT
public:
    explicit BackControl(QWidget* parent = nullptr);
    void setTint(const theme::ColorPair& tint);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    theme::ColorPair tint_;
    bool hovered_ = false;
};

// The warning shown above the figures when the latest record is old.
class StaleDataBanner final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle =
        QStringLiteral("Data may be outdated \u2014 device may be offline.");
    static inline const QString kHint = QStringLiteral("Open Velnor on that device to refresh.");

    explicit StaleDataBanner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace remotescreen

// The page of one selected device: the header card (back to the list, the device's symbol, name
// and model), "Connecting…" until the device's first record has come, then the stale-data
// banner when the record is old, the editing bar and the tile grid.
//
// The page keeps no state of its own: the tile layout and the edit mode live in `layout`, which
// outlives the page. It carries the layout's reactions: built from the stored order when shown,
// reconciled with every new record, stored at every change, and the drag ended when editing
// ends. Widgets are made once; a poll only updates what is shown.
class RemoteDeviceDetail final : public QWidget, public remote::VisualOverhang {
    Q_OBJECT
public:
    RemoteDeviceDetail(remote::RemoteMonitorService& remote, remote::RemoteTileLayout& layout,
                       const theme::ThemeService* theme, platform::Clock& clock,
                       platform::Scheduler& scheduler, const remote::RemoteDevice& device,
                       QWidget* parent = nullptr);
    ~RemoteDeviceDetail() override;

    const remote::RemoteDevice& device() const { return device_; }
    // Another device's identity in the header (the same widgets, new texts).
    void setDevice(const remote::RemoteDevice& device);

    // What the page shows now.
    bool showsLoading() const;
    bool showsStaleBanner() const;
    bool showsEditBar() const;
    RemoteTileGrid* tileGrid() const { return tiles_; }
    // The width of the screen's content column, for the grid's slots (0 until measured).
    void setContainerWidth(double width);

    // The tiles' cards cast shadows beyond the page's edges.
    QMargins visualOverhang() const override;

    remotescreen::BackControl* backControl() const { return back_; }
    remotescreen::RemoteCardFrame* headerCard() const { return header_; }
    remotescreen::RemoteCardFrame* editBar() const { return editBar_; }
    // The editing bar's controls; the hint and "Add Tile" are hidden while not offered.
    TileText* editHint() const { return hint_; }
    remoteediting::AddTileButton* addTileButton() const { return addTile_; }
    remoteediting::CustomizeButton* customizeButton() const { return customize_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildHeader();
    void buildLoading();
    void buildContent();
    // Works the page out again from the service's present values.
    void rebuild();
    void applyAccent();
    void applyEditBorder();
    // The editing bar's controls and the tiles' overlays, after the edit mode, the record or the
    // displayed tiles changed.
    void syncEditControls();
    void scheduleStaleCheck(const std::optional<remote::RemoteDeviceStats>& stats);

    remote::RemoteMonitorService& remote_;
    remote::RemoteTileLayout& layout_;
    const theme::ThemeService* theme_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    remote::RemoteDevice device_;

    remote::StackLayout* column_ = nullptr;
    remotescreen::RemoteCardFrame* header_ = nullptr;
    remotescreen::BackControl* back_ = nullptr;
    SymbolView* symbol_ = nullptr;
    TileText* name_ = nullptr;
    TileText* model_ = nullptr;
    QWidget* loading_ = nullptr;
    ui::Spinner* busy_ = nullptr;
    remotescreen::StaleDataBanner* banner_ = nullptr;
    remotescreen::RemoteCardFrame* editBar_ = nullptr;
    QHBoxLayout* editControls_ = nullptr;
    TileText* hint_ = nullptr;
    remoteediting::Fader* hintFader_ = nullptr;
    remoteediting::AddTileButton* addTile_ = nullptr;
    remoteediting::Fader* addTileFader_ = nullptr;
    remoteediting::CustomizeButton* customize_ = nullptr;
    RemoteTileGrid* tiles_ = nullptr;
    std::optional<platform::Scheduler::Handle> staleCheck_;
};

}  // namespace velnor::ui
