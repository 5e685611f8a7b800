#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <optional>

namespace velnor::update {

// A build the update server offers.
struct UpdateInfo {
    // Whether the offer is newer, an older recommended build, or the running one.
    enum class Direction { upgrade, rollback, current };

    QString version{};
    QString notes{};                 // empty when the server sent none
    std::optional<QString> minOS{};  // lowest system version the build needs
    std::optional<qint64> sizeBytes{};
    QString sha256{};  // hexadecimal as sent; empty when the server sent none
    std::optional<QDateTime> publishedAt{};
    QUrl downloadURL{};
    Direction direction = Direction::upgrade;
    std::optional<QString> signature{};  // base64 Ed25519 signature of the archive

    bool operator==(const UpdateInfo&) const = default;

    // "upgrade", "rollback" or "current" exactly; anything else is an upgrade.
    static Direction directionFromText(const QString& text);
};

// Where the updater stands. Cases with a payload compare their payloads.
class UpdatePhase {
public:
    enum class Kind {
        idle,
        checking,
        downloading,
        verifying,
        installing,
        restarting,
        readyToOpen,
        failed
    };

    UpdatePhase() = default;
    static UpdatePhase idle() { return UpdatePhase(Kind::idle); }
    static UpdatePhase checking() { return UpdatePhase(Kind::checking); }
    // `progress` is a fraction 0…1, or -1 while the total size is unknown.
    static UpdatePhase downloading(double progress);
    static UpdatePhase verifying() { return UpdatePhase(Kind::verifying); }
    static UpdatePhase installing() { return UpdatePhase(Kind::installing); }
    static UpdatePhase restarting() { return UpdatePhase(Kind::restarting); }
    // The installer at `file` was handed to the user.
    static UpdatePhase readyToOpen(const QUrl& file);
    // `message` as one sentence, ending with a full stop when it ends without one.
    static UpdatePhase failed(const QString& message);

    Kind kind() const { return kind_; }
    double progress() const { return progress_; }
    const QUrl& file() const { return file_; }
    const QString& message() const { return message_; }
    // Checking, downloading, verifying, installing or restarting: work is under way.
    bool isBusy() const;

    bool operator==(const UpdatePhase& other) const;

private:
    explicit UpdatePhase(Kind kind) : kind_(kind) {}
    Kind kind_ = Kind::idle;
    double progress_ = 0;
    QUrl file_;
    QString message_;
};

}  // namespace velnor::update

Q_DECLARE_METATYPE(velnor::update::UpdateInfo)
Q_DECLARE_METATYPE(velnor::update::UpdatePhase)
