#pragma once

#include <QWidget>

class QLineEdit;
class QAbstractButton;

namespace velnor::theme {
class ThemeService;
}

namespace velnor::screens {

class SearchClickMonitor;

// The search item of the Processes screen's bar. Closed, it is a magnifying-glass button (accent
// and "Filtering: TEXT" while there is text, else secondary and "Search processes"). Open, it is
// a capsule with the symbol, a 168-wide field with the placeholder "Search" and, while there is
// text, a clear button. Escape empties the text and closes; losing focus closes and keeps the
// text; a press outside any text input anywhere in the application closes it too.
class ProcessSearchItem : public QWidget {
    Q_OBJECT
public:
    explicit ProcessSearchItem(const theme::ThemeService& theme, QWidget* parent = nullptr);
    ~ProcessSearchItem() override;

    const QString& filterText() const { return text_; }
    void setFilterText(const QString& text);
    bool isExpanded() const { return expanded_; }

    // The closed button's action: opens the field and focuses it one event-loop turn later.
    void openSearch();
    // Escape: empties the text and closes.
    void cancelSearch();
    // Closes and keeps the text.
    void close();
    // Focus moved: closes on false (the text stays).
    void searchFocusChanged(bool focused);

    // Whether the application-wide press watch is installed (exactly while the open field is
    // shown).
    bool isClickMonitorInstalled() const;

    QLineEdit* field() const { return field_; }
    QAbstractButton* searchButton() const { return button_; }
    QAbstractButton* clearButton() const { return clear_; }

    // Whether a widget is a text input (line edit, text edit, plain text edit, spin box), holds
    // one or lies inside one.
    static bool containsTextInput(const QWidget* widget);
    static bool isInsideTextInput(const QWidget* widget);

    QSize sizeHint() const override;
    // The width the item takes at most: open, with the clear button.
    int widestWidth() const;

    // The open field's width: 168, less on a bar too narrow for it beside the title.
    static constexpr int kFieldWidth = 168;
    int fieldWidth() const;
    void setFieldWidth(int width);

signals:
    void filterTextChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class SearchClickMonitor;
    void setExpanded(bool expanded);
    void refreshButton();
    // The monitor's handler: closes on a press outside any text input; never consumes it.
    void handleSearchClick(QObject* target);

    const theme::ThemeService& theme_;
    QString text_;
    bool expanded_ = false;
    QAbstractButton* button_ = nullptr;
    QWidget* capsule_ = nullptr;
    QLineEdit* field_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    SearchClickMonitor* monitor_ = nullptr;
};

}  // namespace velnor::screens
