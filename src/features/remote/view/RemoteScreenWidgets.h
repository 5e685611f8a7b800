#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "kit/HardwareWidgets.h"
#include "kit/SoftTile.h"
#include "remote/RemoteDevice.h"
#include "remote/RemoteScreenRules.h"
#include "theme/Color.h"

class QMenu;

namespace velnor::remote {

// Text sizes of the Remote Monitor screen, in pixels: the tiles' caption sizes and the hardware
// pages' table for the rest.
namespace textstyle {
inline constexpr double kCaption2 = ui::hw::font::kCaption2;        // 11
inline constexpr double kCaption = ui::hw::font::kCaption;          // 12
inline constexpr double kSubheadline = ui::hw::font::kSubheadline;  // 12
inline constexpr double kCallout = ui::hw::font::kCallout;          // 13
inline constexpr double kBody = 13;
inline constexpr double kHeadline = ui::hw::font::kHeadline;  // 13, semibold
inline constexpr double kTitle3 = ui::hw::font::kTitle3;      // 15
QFont make(double px, QFont::Weight weight = QFont::Normal, double letterSpacing = 0);
// Monospaced letters (the diagnostics values).
QFont mono(double px);
}  // namespace textstyle

// The colours the screen names.
namespace tones {
theme::ColorPair blue();
theme::ColorPair cyan();
theme::ColorPair green();
theme::ColorPair orange();
theme::ColorPair red();
}  // namespace tones

// A square device tile: the symbol in the tile's accent, the name, the model and the status
// line, on the card background. The tile paints all of them itself (a grid of many tiles builds
// quickly); box layouts place each one as they would place a label widget of the same size
// rules. Each text is drawn on its own, so one cannot reorder another. A click activates it; its
// context menu offers "Remove Device". A refresh updates the tile in place (setDevice), so an open
// menu stays open.
class DeviceTile final : public ui::SoftTile {
    Q_OBJECT
public:
    DeviceTile(const RemoteDevice& device, const ui::hw::Tint& accent,
               const monitorscreen::DotLine& status, const theme::ThemeService* theme,
               QWidget* parent = nullptr);
    ~DeviceTile() override;

    const QString& deviceID() const { return device_.id; }
    const RemoteDevice& device() const { return device_; }
    // Shows a newer record of the same device; repaints (and measures again) only what changed.
    void setDevice(const RemoteDevice& device, const ui::hw::Tint& accent,
                   const monitorscreen::DotLine& status);
    // The texts shown, each on one line.
    const QString& nameText() const { return name_; }
    const QString& statusText() const { return status_.text; }
    // The context menu, made anew (the caller owns it).
    QMenu* makeMenu(QWidget* parent);
    // Opens the context menu at a global position; it stays until the user closes it.
    void openMenu(const QPoint& globalPos);
    // Whether the context menu is open now.
    bool isMenuOpen() const;
    QMenu* openMenuWidget() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void activated();
    void removeRequested();
    // The context menu closed (after its choice, if any, has been handled).
    void menuClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Part;

    QFont resolved(const QFont& base) const { return base.resolve(font()); }

    RemoteDevice device_;
    ui::hw::Tint accent_;
    QString name_;
    QString model_;
    monitorscreen::DotLine status_;
    theme::ColorPair statusColor_;
    const theme::ThemeService* theme_;
    QFont nameFont_;
    QFont modelFont_;
    QFont statusFont_;
    // Owned by the tile's layouts.
    Part* symbolPart_ = nullptr;
    Part* namePart_ = nullptr;
    Part* modelPart_ = nullptr;
    Part* dotPart_ = nullptr;
    Part* statusPart_ = nullptr;
    bool pressed_ = false;
    QPointer<QMenu> menu_;
};

// A small borderless button: the word in caption semibold on a capsule of its colour at 10 %.
class CapsuleButton final : public QAbstractButton {
    Q_OBJECT
public:
    CapsuleButton(const QString& text, const ui::hw::Tint& tint, const theme::ThemeService* theme,
                  QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::hw::Tint tint_;
    const theme::ThemeService* theme_;
};

// The label of a disclosure group: a chevron, a symbol and a title; a click toggles it.
class DisclosureHeader final : public QAbstractButton {
    Q_OBJECT
public:
    DisclosureHeader(const QString& symbol, const QString& title, bool expanded,
                     QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

// A rounded box painted behind its content: a fill (at an opacity) and an optional hairline.
class FilledBox final : public QWidget {
public:
    FilledBox(const theme::ColorPair& fill, double fillOpacity, double radius, bool border,
              QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    theme::ColorPair fill_;
    double fillOpacity_;
    double radius_;
    bool border_;
};

// A circle of a colour at 18 % with a number on it in the colour.
class NumberBadge final : public QWidget {
public:
    NumberBadge(int number, double size, const theme::ColorPair& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int number_;
    theme::ColorPair color_;
};

// A symbol filled with a gradient from one colour at the top-leading corner to another at the
// bottom-trailing corner.
class GradientSymbol final : public QWidget {
public:
    GradientSymbol(const QString& symbol, double size, const theme::ColorPair& from,
                   const theme::ColorPair& to, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double size_;
    theme::ColorPair from_;
    theme::ColorPair to_;
};

}  // namespace velnor::remote
