#pragma once

// The building blocks of the Settings cards: the card chrome and its header line, rows with a
// trailing control, the chevron row, the hairline between rows, the two-column row of equal
// height, the screen's column and the buttons; and the colours they are drawn in.

#include <QLayout>
#include <QList>
#include <functional>
#include <optional>
#include <vector>

#include "kit/HardwareWidgets.h"
#include "kit/HoverButton.h"
#include "kit/SoftTile.h"
#include "theme/Color.h"

class QVBoxLayout;

namespace velnor::settings {

// The screen's colours, light and dark.
namespace colors {
theme::ColorPair blue();      // the app's accent
theme::ColorPair orange();    // system orange
theme::ColorPair purple();    // system purple
theme::ColorPair green();     // system green
theme::ColorPair cyan();      // system cyan
theme::ColorPair red();       // destructive buttons and failure texts
theme::ColorPair upToDate();  // the "Up to date" confirmation
theme::ColorPair amber();     // warnings on the update card
}  // namespace colors

// Text sizes of the screen, in pixels.
namespace fonts {
QFont body(QFont::Weight weight = QFont::Normal);
QFont caption(QFont::Weight weight = QFont::Normal);
QFont caption2(QFont::Weight weight = QFont::Normal);
}  // namespace fonts

// The card header: the symbol in the tint, the title in small bold capitals.
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString& symbol, const QString& title, const ui::hw::Tint& tint,
                  const theme::ThemeService* theme, QWidget* parent = nullptr);
    QString title() const;

private:
    ui::hw::TextLine* title_;
};

// A card: the header line, then the content, padded 16 on the card background (radius 14).
// A card that fills its height grows with the row it sits in, its content at the top.
class SectionCard : public ui::SoftTile {
    Q_OBJECT
public:
    SectionCard(const QString& title, const QString& symbol, const ui::hw::Tint& tint,
                bool fillsHeight, const theme::ThemeService* theme, QWidget* parent = nullptr);

    QString title() const { return header_->title(); }
    bool fillsHeight() const { return fillsHeight_; }
    // Where the content goes (spacing 0: rows and dividers alternate).
    QVBoxLayout* content() const { return content_; }
    void setContent(QWidget* content);

private:
    SectionHeader* header_;
    QVBoxLayout* content_;
    bool fillsHeight_;
};

// One row of a card: the title (and an optional subtitle) at the leading edge, the trailing
// control at the other. A clickable row is a button over its whole rectangle.
class SettingsRow : public ui::HoverButton {
    Q_OBJECT
public:
    SettingsRow(const QString& title, const QString& subtitle, QWidget* trailing,
                const theme::ThemeService* theme, QWidget* parent = nullptr);

    void setClickable(bool clickable);
    ui::hw::TextLine* titleLine() const { return title_; }
    ui::hw::TextLine* subtitleLine() const { return subtitle_; }
    QWidget* trailing() const { return trailing_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    ui::hw::TextLine* title_;
    ui::hw::TextLine* subtitle_ = nullptr;
    QWidget* trailing_;
    bool clickable_ = false;
};

// A clickable row whose trailing control is the chevron.
SettingsRow* navigationRow(const QString& title, const QString& subtitle,
                           const theme::ThemeService* theme, QWidget* parent = nullptr);

// The hairline between two rows of a card.
class RowDivider : public QWidget {
public:
    explicit RowDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Columns of one width side by side, each offered the height of the tallest. Works in the
// cards' own rectangles: a card background's shadow room lies outside them.
class EqualHeightRow : public QLayout {
    Q_OBJECT
public:
    explicit EqualHeightRow(double spacing = 16, QWidget* parent = nullptr);
    ~EqualHeightRow() override;

    // A child's height for a column width.
    using HeightAt = std::function<double(double width)>;
    // The size of a row whose width is `width` (open: nullopt) holding children of these heights.
    static QSizeF sizeThatFits(std::optional<double> width, double spacing,
                               const std::vector<HeightAt>& children);
    // Where each child goes in `bounds`.
    static std::vector<QRectF> placements(const QRectF& bounds, double spacing,
                                          const std::vector<HeightAt>& children);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    std::vector<HeightAt> heights() const;

    double spacing_;
    QList<QLayoutItem*> items_;
};

// The room around a widget that belongs to it but not to its visible card (a card background's
// shadows); none for other widgets.
QMargins bleedOf(const QWidget* widget);
// A widget's visible height for a visible width.
double visibleHeight(QWidget* widget, double width);

// The screen's column: items stacked with `spacing` between their visible edges, padded by
// `padding`, at most `maxWidth` wide and centred.
class SettingsColumn : public QLayout {
    Q_OBJECT
public:
    SettingsColumn(int spacing, int padding, int maxWidth, QWidget* parent = nullptr);
    ~SettingsColumn() override;

    // Extra room before or after an item (the header's and the footer's).
    void addWidget(QWidget* widget, int extraBefore = 0, int extraAfter = 0);
    void addLayout(QLayout* layout, int extraBefore = 0, int extraAfter = 0);
    void insertWidget(int index, QWidget* widget);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(entries_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

    // The visible column's rectangle for an outer width (inside the padding).
    QRect columnRect(const QRect& outer) const;

private:
    struct Entry {
        QLayoutItem* item;
        int before = 0;
        int after = 0;
    };
    int layoutItems(const QRect& rect, bool apply) const;

    int spacing_;
    int padding_;
    int maxWidth_;
    QList<Entry> entries_;
};

// The buttons of the cards.
class KitButton : public ui::HoverButton {
    Q_OBJECT
public:
    enum class Style {
        prominent,            // filled with the tint, white text
        bordered,             // a light capsule, primary text
        borderedDestructive,  // a light capsule, red text
        plain,                // secondary text, no background
        link,                 // text in the tint
        destructive,          // red text, no background
    };
    enum class Size { small, regular };

    KitButton(const QString& text, Style style, Size size = Size::regular,
              const QString& symbol = {}, QWidget* parent = nullptr);

    // Without a tint of its own the button takes the accent its window follows (ControlAccent).
    void setTint(const theme::ColorPair& tint);
    Style style() const { return style_; }
    // Limits the label to this size (0: none).
    void setMaximumLabelSize(QSize size) { maxLabel_ = size; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    Style style_;
    Size size_;
    QString symbol_;
    std::optional<theme::ColorPair> tint_;
    QSize maxLabel_;
};

}  // namespace velnor::settings
