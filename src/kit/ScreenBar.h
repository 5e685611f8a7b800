#pragma once

#include <QWidget>

class QAbstractScrollArea;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velnor::ui {

// The bar at the top of a screen's column: the screen's title at the leading edge and the
// screen's buttons and menus at the trailing edge, in the order they were added. The main window
// has no toolbar of its own; each screen carries one of these.
class ScreenBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit ScreenBar(const QString& title = {}, QWidget* parent = nullptr);

    QString title() const;
    // Plain text: a title may be another device's name.
    void setTitle(const QString& title);
    QLabel* titleLabel() const { return title_; }

    // Adds a button (or any control) after the trailing items added before.
    void addTrailingWidget(QWidget* widget);
    // The row the trailing items sit in, for screens that arrange their own.
    QHBoxLayout* trailingLayout() const { return trailing_; }
    // A control centred in the bar whatever the title and trailing items take (a screen's range
    // picker, say); nullptr removes it. The bar takes ownership.
    void setPinnedCenterWidget(QWidget* widget);

    static QFont titleFont();

    // Draws a hairline along the bar's bottom edge while `area`'s content is scrolled up beneath
    // the bar, and none while its top shows.
    void followScroll(QAbstractScrollArea* area);
    bool showsDivider() const { return divider_; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placePinnedCenter();
    void setDivider(bool shown);

    bool divider_ = false;

    QWidget* pinnedCenter_ = nullptr;
    QLabel* title_ = nullptr;
    QHBoxLayout* trailing_ = nullptr;
};

// A screen's page built into `screen`: its bar with the title on top, then a frameless scroll area
// that fills the rest and shows whatever the screen paints beneath (no fill of its own), vertical
// scrolling only, the bar's hairline following it. `setPageContent` puts the content in.
struct ScreenPage {
    QVBoxLayout* layout;
    ScreenBar* bar;
    QScrollArea* scroll;
};
ScreenPage buildScreenPage(QWidget* screen, const QString& title);
// Sets `content` as the page's scrolled widget, without the fill the scroll area turns on.
void setPageContent(const ScreenPage& page, QWidget* content);

}  // namespace velnor::ui
