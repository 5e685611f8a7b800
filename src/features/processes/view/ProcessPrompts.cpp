#include "features/processes/view/ProcessPrompts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace velnor::screens {

namespace {

std::unique_ptr<QMessageBox> box(QWidget* parent, const QString& title, const QString& message) {
    auto b = std::make_unique<QMessageBox>(parent);
    b->setIcon(QMessageBox::Warning);
    b->setWindowTitle(title);
    b->setTextFormat(Qt::PlainText);
    b->setText(title);
    b->setInformativeText(message);
    // Names in the message are plain text too.
    for (auto* label : b->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        if (label->objectName() == QLatin1String("qt_msgbox_label")) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        } else if (label->objectName() == QLatin1String("qt_msgbox_informativelabel")) {
            label->setMinimumWidth(300);
        }
    }
    return b;
}

}  // namespace

std::unique_ptr<QMessageBox> ProcessPrompts::quitBox(QWidget* parent, const QString& title,
                                                     const QString& message) {
    auto b = box(parent, title, message);
    b->addButton(QStringLiteral("Quit"), QMessageBox::DestructiveRole);
    b->addButton(QStringLiteral("Force Quit"), QMessageBox::DestructiveRole);
    QPushButton* cancel = b->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    b->setDefaultButton(cancel);
    b->setEscapeButton(cancel);
    return b;
}

std::unique_ptr<QMessageBox> ProcessPrompts::forceQuitAllBox(QWidget* parent, const QString& title,
                                                             const QString& message) {
    auto b = box(parent, title, message);
    b->addButton(QStringLiteral("Force Quit All"), QMessageBox::DestructiveRole);
    QPushButton* cancel = b->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    b->setDefaultButton(cancel);
    b->setEscapeButton(cancel);
    return b;
}

ProcessPrompts ProcessPrompts::system() {
    ProcessPrompts prompts;
    // The box runs a nested event loop; its parent may be deleted meanwhile, and the box with it.
    prompts.confirmQuit = [](QWidget* parent, const QString& title, const QString& message) {
        QPointer<QMessageBox> b = quitBox(parent, title, message).release();
        b->exec();
        if (!b)
            return QuitChoice::cancel;
        const QString clicked = b->clickedButton() ? b->clickedButton()->text() : QString();
        delete b;
        if (clicked == QLatin1String("Quit"))
            return QuitChoice::quit;
        if (clicked == QLatin1String("Force Quit"))
            return QuitChoice::forceQuit;
        return QuitChoice::cancel;
    };
    prompts.confirmForceQuitAll = [](QWidget* parent, const QString& title,
                                     const QString& message) {
        QPointer<QMessageBox> b = forceQuitAllBox(parent, title, message).release();
        b->exec();
        if (!b)
            return false;
        const bool all =
            b->clickedButton() && b->clickedButton()->text() == QLatin1String("Force Quit All");
        delete b;
        return all;
    };
    return prompts;
}

}  // namespace velnor::screens
