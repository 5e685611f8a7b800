#pragma once

#include <QObject>

namespace velnor::platform {

// The desktop's light or dark appearance and its reduce-motion preference. The app makes one,
// the desktop source (PortalAppearanceSource) feeds it and the windows are handed it
// (ui::Environment); tests make their own and set it directly.
class Appearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDark READ isDark WRITE setDark NOTIFY isDarkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    explicit Appearance(QObject* parent = nullptr) : QObject(parent) {}

    bool isDark() const { return dark_; }
    bool reduceMotion() const { return reduceMotion_; }
    void setDark(bool dark);
    void setReduceMotion(bool reduce);

signals:
    void isDarkChanged(bool dark);
    void reduceMotionChanged(bool reduce);

private:
    bool dark_ = false;
    bool reduceMotion_ = false;
};

}  // namespace velnor::platform
