#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>

namespace velnor::test {

// Every widget of the application that receives a paint event while this lives, by class name,
// in the order they paint.
class PaintedClasses final : public QObject {
public:
    PaintedClasses() { qApp->installEventFilter(this); }
    ~PaintedClasses() override { qApp->removeEventFilter(this); }
    QStringList painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted.append(QString::fromLatin1(watched->metaObject()->className()));
        return false;
    }
};

}  // namespace velnor::test
