/*
 * Resolves one setting into the folder in use and signals when it changes. The constructor and
 * later setting changes go through follow(), which rereads the setting. setRoot() works the other
 * way round: it switches first and then writes the setting. A live Hold blocks only the change
 * notice, not setRoot().
 */
#include "platform/SyncFolder.h"

#include <QDir>

#include "platform/HomeFolder.h"
#include "platform/UserDefaults.h"

namespace velnor::platform {

namespace {

QString usable(const QString& path) {
    // A relative path would depend on the process's working directory, and a null character would
    // cut the path short in system calls.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return {};
    return QDir::cleanPath(path);
}

}  // namespace

SyncFolder::SyncFolder(UserDefaults& defaults, QString defaultRoot, QObject* parent)
    : QObject(parent), defaults_(defaults), defaultRoot_(QDir::cleanPath(defaultRoot)) {
    follow();
    connect(&defaults_, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == kSettingKey && holds_ == 0)
            follow();
    });
}

void SyncFolder::follow() {
    const bool isDefault = !defaults_.contains(kSettingKey);
    const QString root =
        isDefault ? defaultRoot_ : usable(defaults_.stringValue(kSettingKey, QString()));
    const bool changed = root != root_ || isDefault != isDefault_;
    root_ = root;
    isDefault_ = isDefault;
    if (changed)
        emit rootChanged(root_);
}

QString SyncFolder::containerIdentifier() const {
    if (isDefault_)
        return {};
    return tildePath(root_);
}

void SyncFolder::setRoot(const QString& folder) {
    const QString root = usable(folder);
    if (root.isEmpty())
        return;
    const bool changed = root != root_;
    // The setting's own change notice finds the new root already in place and does nothing.
    root_ = root;
    isDefault_ = false;
    if (defaults_.stringValue(kSettingKey, QString()) != root || !defaults_.contains(kSettingKey))
        defaults_.setValue(kSettingKey, root);
    if (changed)
        emit rootChanged(root_);
}

SyncFolder::Hold::Hold(SyncFolder& folder) : folder_(folder) {
    ++folder_.holds_;
}

SyncFolder::Hold::~Hold() {
    // Holds nest by count: of two, the first to end takes holds_ from 2 to 1, and only the second
    // rereads the setting.
    if (--folder_.holds_ == 0)
        folder_.follow();
}

}  // namespace velnor::platform
