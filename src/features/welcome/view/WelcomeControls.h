#pragma once

#include <QFont>
#include <QWidget>
#include <functional>

#include "kit/HoverButton.h"
#include "theme/Color.h"

namespace velnor::ui {
class SpringAnimation;
}

namespace velnor::ui::welcome {

// Text that fades from its old to its new wording when it changes. Wraps within its width
// (optionally no wider than `maximumTextWidth`), with extra space between lines.
class CrossFadeText : public QWidget {
    Q_OBJECT
public:
    CrossFadeText(QFont font, theme::ColorPair color, double response, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text, bool animated);
    void setWraps(bool wraps, int maximumTextWidth = QWIDGETSIZE_MAX);
    void setLineSpacing(double extra) { lineSpacing_ = extra; }
    // Centred (the default) or at the leading edge.
    void setLeading(bool leading);
    void finishFade();
    bool isFading() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wraps_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double textHeight(const QString& text, double width) const;
    void drawText(QPainter& p, const QString& text, double opacity) const;
    double textWidth() const;

    QFont font_;
    theme::ColorPair color_;
    QString text_;
    QString previous_;
    bool wraps_ = false;
    int maxTextWidth_ = QWIDGETSIZE_MAX;
    double lineSpacing_ = 0;
    bool leading_ = false;
    double fade_ = 1;
    SpringAnimation* spring_;
};

// A borderless text button in the secondary text colour.
class PlainTextButton : public HoverButton {
    Q_OBJECT
public:
    PlainTextButton(const QString& text, double pixelSize, QFont::Weight weight,
                    QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
};

// The welcome's main button: a white label and arrow on a rounded gradient, up to 320 wide and
// 48 high. Its soft shadow reaches outside the button; the page draws it (paintShadow).
class ContinueButton : public QAbstractButton {
    Q_OBJECT
public:
    ContinueButton(theme::ColorPair anchor, theme::ColorPair deepAnchor, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The shadow under the button, drawn by a widget behind it at the button's rectangle.
    void paintShadow(QPainter& painter, const QRectF& buttonRect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    theme::ColorPair anchor_;
    theme::ColorPair deepAnchor_;
    QImage shadow_;
    QSize shadowSize_;
    QColor shadowColor_;
};

// A prominent button in a colour read at paint time (the window's tint), with a symbol before
// its label.
class TintedButton : public QAbstractButton {
    Q_OBJECT
public:
    TintedButton(const QString& text, const QString& symbol, std::function<QColor()> tint,
                 QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    std::function<QColor()> tint_;
};

// A check box with a bold title and a wrapping note below it.
class NoteCheckBox : public QAbstractButton {
    Q_OBJECT
public:
    NoteCheckBox(const QString& title, const QString& note, theme::ColorPair tint,
                 QWidget* parent = nullptr);
    QString note() const { return note_; }
    QSize sizeHint() const override;
    // Always laid out at its full 340 width (the welcome is never narrower): a fixed height.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF noteRect(double width) const;

    QString note_;
    theme::ColorPair tint_;
};

// A symbol in a colour beside a wrapping line of secondary text, centred.
class SymbolNote : public QWidget {
    Q_OBJECT
public:
    SymbolNote(const QString& symbol, theme::ColorPair symbolColor, const QString& text,
               QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    // Always laid out at its full 340 width (the welcome is never narrower): a fixed height.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect(double width) const;

    QString symbol_;
    theme::ColorPair symbolColor_;
    QString text_;
};

// The thin progress bar: a faint track and a fill that springs to its new length.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    ProgressLine(theme::ColorPair fill, QWidget* parent = nullptr);
    double fraction() const { return target_; }
    double shownFraction() const { return shown_; }
    void setFraction(double fraction, bool animated);
    QSize sizeHint() const override { return QSize(160, 2); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    theme::ColorPair fill_;
    double target_ = 0;
    double shown_ = 0;
    SpringAnimation* spring_;
};

}  // namespace velnor::ui::welcome
