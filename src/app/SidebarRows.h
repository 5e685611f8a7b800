#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/model/SidebarModel.h"
#include "kit/DragReorder.h"
#include "kit/HoverButton.h"
#include "kit/Spring.h"
#include "zones/Section.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class RollingText;

class SpringAnimation;

// The spring of a move between sections by keyboard.
inline constexpr SpringParams kSectionMoveSpring{0.38, 0.88};

// What a resource row asks of the main window while a row is dragged over it or dropped on it.
class SidebarDropHandler {
public:
    virtual ~SidebarDropHandler() = default;
    // A drag entered (targeted) or left (not targeted) the row.
    virtual void setDragTarget(bool targeted, Section row) = 0;
    // Whether the row shows the drop bar over its top edge.
    virtual bool dropIndicator(Section row) const = 0;
    // Applies a drop of plain-text items onto the row; false when refused.
    virtual bool dropResource(const QStringList& items, Section onto) = 0;
};

// One sidebar row: the section's symbol and title and, for some sections, a live value at its
// end, on a rounded background that marks the selected and the hovered row. A click anywhere on
// it runs its action.
class SidebarRow : public QWidget {
    Q_OBJECT
public:
    SidebarRow(Section section, theme::ThemeService& theme, QWidget* parent = nullptr);

    Section section() const { return section_; }
    bool isSelected() const { return selected_; }
    // Marks the row selected or not; `animated`, the mark fades in or out with the spring of a
    // move between sections by keyboard (at once under reduce motion and off screen).
    void setSelected(bool selected, bool animated = false);
    // How far the selection mark is shown now (0 to 1; the spring may pass 1 a little), and its
    // spring once the row was ever marked with animation.
    double selectionProgress() const { return selection_; }
    SpringAnimation* selectionSpring() const { return selectionSpring_; }
    bool isHovered() const { return hovered_; }
    const std::optional<sidebar::TrailingValue>& trailingValue() const { return value_; }
    void setTrailingValue(const std::optional<sidebar::TrailingValue>& value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kRowHeight = 32;

signals:
    void action();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    // Room kept at the row's end (for the grip of a resource row).
    virtual int trailingReserve() const { return 0; }
    // Draws what a kind of row adds, where `dirty` (the repaint) reaches it.
    virtual void paintExtras(QPainter&, const QRect& /*dirty*/) {}
    theme::ThemeService& theme() const { return theme_; }
    // The row's area inside the list insets.
    QRectF cellRect() const;
    // Where the trailing value ends: the cell's end, before the room kept there.
    double valueRight() const;
    // The surface the row's texts are drawn on: the sidebar, or its selected or hovered fill.
    theme::ColorPair rowSurface() const;

private:
    Section section_;
    theme::ThemeService& theme_;
    bool selected_ = false;
    double selection_ = 0;
    SpringAnimation* selectionSpring_ = nullptr;
    bool hovered_ = false;
    bool pressed_ = false;
    // The value's figure, made with the first value.
    RollingText& figure();

    std::optional<sidebar::TrailingValue> value_;
    RollingText* figure_ = nullptr;
};

// A plain row: Dashboard, Processes, Device Info, Insights, Remote Monitor.
class SidebarNavRow : public SidebarRow {
    Q_OBJECT
public:
    using SidebarRow::SidebarRow;
};

// A resource row: adds a grip at its end from which the row can be dragged onto another resource
// row; accepts such drops itself.
class SidebarResourceRow : public SidebarRow {
    Q_OBJECT
public:
    SidebarResourceRow(Section section, theme::ThemeService& theme, SidebarDropHandler& handler,
                       QWidget* parent = nullptr);

    // Where the grip lies.
    QRect dragHandleRect() const;
    // The picture under the pointer while the row is dragged: its title with its symbol.
    QPixmap dragPreview() const;

protected:
    int trailingReserve() const override { return kGripWidth + kGripTrailing; }
    void paintExtras(QPainter& painter, const QRect& dirty) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static constexpr int kGripWidth = 26;
    static constexpr int kGripTrailing = 6;

    SidebarDropHandler& handler_;
    DragGesture grip_;
};

// A group heading of the sidebar, in capitals.
class SidebarGroupHeader : public QWidget {
    Q_OBJECT
public:
    explicit SidebarGroupHeader(const QString& name, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// The settings button at the foot of the sidebar, with the update badge on its gear. Hovered,
// it takes the accent on a faint accent plate and its gear fills (the replace effect), easing in
// and out with a spring of 0.15 s; pressed, it shrinks to 0.97 with a spring of 0.08 s. All of it
// moves on the live frame clock, and at once under reduce motion.
class SidebarSettingsButton : public HoverButton {
    Q_OBJECT
public:
    SidebarSettingsButton(theme::ThemeService& theme, QWidget* parent = nullptr);
    ~SidebarSettingsButton() override;

    bool showsBadge() const { return showsBadge_; }
    void setShowsBadge(bool shows);
    // Whether the pointer holds the button down (from the press until the release).
    bool isPressed() const { return pressed_; }

    // The motions, for tests: hover (0 to 1), press (0 to 1), the gear's replace effect (0 to 1).
    SpringAnimation* hoverSpring() const { return hoverSpring_; }
    SpringAnimation* pressSpring() const { return pressSpring_; }
    SpringAnimation* gearSpring() const { return gearSpring_; }
    // The gear drawn now ("gearshape", or "gearshape.fill" while hovered).
    QString gearSymbol() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Moves `spring` to `target`, at once under reduce motion or while hidden.
    void follow(SpringAnimation* spring, double target);
    void setHover(bool hovered);
    void setPressed(bool pressed);

    theme::ThemeService& theme_;
    bool showsBadge_ = false;
    bool pressed_ = false;
    double badgeProgress_ = 0;
    double hover_ = 0;
    double press_ = 0;
    double gear_ = 1;
    SpringAnimation* badgeSpring_ = nullptr;
    SpringAnimation* hoverSpring_ = nullptr;
    SpringAnimation* pressSpring_ = nullptr;
    SpringAnimation* gearSpring_ = nullptr;
};

}  // namespace velnor::ui
