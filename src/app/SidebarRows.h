#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/model/SidebarModel.h"
#include "theme/components/DragReorder.h"
#include "theme/components/HoverButton.h"
#include "zones/Section.h"

namespace velnor::theme {
class ThemeService;
}

namespace velnor::ui {

class RollingText;

class SpringAnimation;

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
    void setSelected(bool selected);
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

// The settings button at the foot of the sidebar, with the update badge on its gear.
class SidebarSettingsButton : public HoverButton {
    Q_OBJECT
public:
    SidebarSettingsButton(theme::ThemeService& theme, QWidget* parent = nullptr);
    ~SidebarSettingsButton() override;

    bool showsBadge() const { return showsBadge_; }
    void setShowsBadge(bool shows);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    theme::ThemeService& theme_;
    bool showsBadge_ = false;
    double badgeProgress_ = 0;
    SpringAnimation* badgeSpring_ = nullptr;
};

}  // namespace velnor::ui
