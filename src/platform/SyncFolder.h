#pragma once

#include <QObject>
#include <QString>

namespace velnor::platform {

class UserDefaults;

// The folder the user's devices share: the one owner of its location. It follows the setting
// "velnor.sync.folder" (an absolute path); without the setting it is the default folder in the
// app's data folder. A setting that is empty or not absolute names no folder at all: root() is
// then empty and nothing is read or written.
class SyncFolder final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString root READ root NOTIFY rootChanged)
public:
    static inline const QString kSettingKey = QStringLiteral("velnor.sync.folder");

    SyncFolder(UserDefaults& defaults, QString defaultRoot, QObject* parent = nullptr);

    QString root() const { return root_; }
    bool isDefault() const { return isDefault_; }
    // The setting is present but names no usable folder.
    bool namesNoFolder() const { return !isDefault_ && root_.isEmpty(); }
    // The chosen folder as the user knows it, the home folder written "~"; empty for the
    // default folder.
    QString containerIdentifier() const;

    // Stores the folder as the setting and switches to it. Choosing the current folder again
    // changes nothing.
    void setRoot(const QString& folder);

    // While a hold lives, a change of the setting is not followed; the last hold to end follows
    // it. Lets a series of changes finish on the folder in use before the switch.
    class Hold {
    public:
        explicit Hold(SyncFolder& folder);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        SyncFolder& folder_;
    };

signals:
    void rootChanged(const QString& root);

private:
    void follow();

    UserDefaults& defaults_;
    QString defaultRoot_;
    QString root_;
    bool isDefault_ = true;
    int holds_ = 0;
};

}  // namespace velnor::platform
