#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "update/UpdateInstall.h"
#include "update/UpdateTypes.h"

class QNetworkAccessManager;
class QNetworkReply;
class QThread;

namespace velnor::platform {
class FileRevealer;
class Trash;
class UserDefaults;
}  // namespace velnor::platform

namespace velnor::update {

// The updater: what the server offers, where the updater stands, the automatic-check loop and
// the update check itself. Lives on the main thread; creating it starts no work.
class UpdateService : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        std::optional<velnor::update::UpdateInfo> available READ available NOTIFY availableChanged)
    Q_PROPERTY(velnor::update::UpdatePhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(std::optional<QDateTime> lastChecked READ lastChecked NOTIFY lastCheckedChanged)
    Q_PROPERTY(std::optional<QString> dismissedVersion READ dismissedVersion NOTIFY
                   dismissedVersionChanged)
    Q_PROPERTY(bool autoCheckEnabled READ autoCheckEnabled WRITE setAutoCheckEnabled NOTIFY
                   autoCheckEnabledChanged)
    Q_PROPERTY(bool hasUpdate READ hasUpdate NOTIFY availableChanged)

public:
    using UpdateInfo = update::UpdateInfo;
    using Phase = update::UpdatePhase;
    using InstallError = update::InstallError;

    static inline const QString kAutoCheckKey = QStringLiteral("velnor.update.autoCheckEnabled");
    static inline const QString kLastCheckedKey = QStringLiteral("velnor.update.lastCheckedAt");
    static inline const QString kDismissedKey =
        QStringLiteral("velnor.update.dismissedBannerVersion");
    static inline const QString kCheckPath = QStringLiteral("/api/apps/velnor/update-check");
    static inline const QString kDownloadPath = QStringLiteral("/api/apps/velnor/download");
    static inline const QString kInvalidAddressMessage =
        QStringLiteral("The update-check address is invalid.");
    static inline const QString kCheckFailedPrefix = QStringLiteral("Couldn't check for updates. ");
    static inline const QString kSignatureFailedMessage =
        QStringLiteral("The downloaded app failed code-signature verification.");

    static constexpr std::chrono::seconds kFirstCheckDelay{2};
    static constexpr std::chrono::seconds kCheckInterval{21'600};
    // Timers stop while the machine sleeps: waits are cut into slices of at most this length,
    // each measured against the boot-time clock.
    static constexpr std::chrono::seconds kLongestWait{60};
    static constexpr qint64 kLargestReply = 1 << 20;

    // Limits of one check: without data, and in all.
    struct CheckLimits {
        std::chrono::milliseconds silence{15'000};
        std::chrono::milliseconds total{30'000};
    };

    UpdateService(platform::UserDefaults& defaults, platform::Clock& clock,
                  platform::Scheduler& scheduler, QObject* parent = nullptr);
    ~UpdateService() override;

    const std::optional<UpdateInfo>& available() const { return available_; }
    const Phase& phase() const { return phase_; }
    const std::optional<QDateTime>& lastChecked() const { return lastChecked_; }
    const std::optional<QString>& dismissedVersion() const { return dismissedVersion_; }
    bool autoCheckEnabled() const { return autoCheckEnabled_; }
    // An equal value does nothing; a new one is saved, and on restarts the loop, off ends it.
    void setAutoCheckEnabled(bool enabled);

    bool hasUpdate() const { return available_.has_value(); }
    // What the last check found on offer (set by the check; screens' tests set it directly).
    void setAvailable(const std::optional<UpdateInfo>& available);
    // An offer whose version the user has not put off.
    bool shouldShowBanner() const;
    // Puts off the offered version's card ("Later").
    void dismissBanner();

    // Cancels a running check loop; when automatic checks are on, starts a new one: a check
    // after 2 s, then one 21,600 s after the end of each check.
    void startAutoCheck();
    bool isAutoChecking() const { return loopGeneration_ != 0; }

    // Asks the server once when the phase lets a check through; returns at once. The end of
    // the check is signalled by checkFinished().
    void checkForUpdates(bool userInitiated);
    // Starts installing the offer when there is one and nothing else is under way: the phase
    // becomes downloading at once, then the run goes on off the main thread (download, the
    // signature check, unpacking, swap and relaunch, or the installer handed to the user).
    // Returns whether it went ahead.
    bool downloadAndInstall();

    // Removes what a run cut short (a crash, a kill) left in the updates folder, on a thread of
    // its own; a run asked for meanwhile starts once it is done. Does nothing while a run is
    // under way.
    void removeLeftovers();
    bool isRemovingLeftovers() const { return removingLeftovers_; }

    // Where an installation works and what it works with; tests replace any of it.
    struct InstallEnvironment {
        QString appDataFolder{};      // holds "Updates"; empty: the app's data folder
        QString applicationFolder{};  // the running app's folder; empty: this program's folder
        QString downloadsFolder{};    // empty: the user's Downloads folder
        QString temporaryFolder{};    // empty: the temporary folder (temporaryFolderFor)
        std::function<std::optional<InstalledApp>()> runningApp{};  // null: this process's form
        InstallFiles* files = nullptr;                              // null: nothing is installed
        platform::Trash* trash = nullptr;                           // null: nothing is installed
        platform::FileRevealer* revealer = nullptr;                 // null: nothing is shown
    };
    void setInstallEnvironment(InstallEnvironment environment) {
        installEnvironment_ = std::move(environment);
    }
    // Moves a download that cannot be installed in place out of the updates folder, which the
    // next start empties: into the Downloads folder (the XDG download folder, made when
    // missing), else into the temporary folder, under a free name and never replacing a file.
    // A folder is taken only when its path is absolute, it lies outside the updates folder and
    // this user may write it. Returns where the file now lies, or an empty path when no folder
    // took it (the file is then still where it was). Blocks; runs off the main thread.
    static QString moveToDownloads(const QString& file, const QString& downloadsFolder,
                                   const QString& temporaryFolder, InstallFiles& files);
    // The temporary folder a download is handed over in: TMPDIR when its path is absolute, else
    // /tmp.
    static QString temporaryFolderFor(const QString& tmpdir);

    // The update-check address, or an empty address when none can be formed.
    QUrl checkURL() const;
    // Where to download a build when the server names no address.
    QUrl fallbackDownloadURL() const;
    // The running version, "0" when the application has none.
    static QString currentVersion();

    // Sets the phase (used by the install pipeline; every change happens on this thread).
    void setPhase(const Phase& phase);
    // A download's progress: applied only while the phase is still downloading.
    void reportDownloadProgress(double progress);

    void setCheckLimits(CheckLimits limits) { limits_ = limits; }

    // How a relaunch starts its detached shell and how the app then quits; tests replace both.
    struct RelaunchHooks {
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        std::function<void()> quit;
    };
    void setRelaunchHooks(RelaunchHooks hooks) { relaunchHooks_ = std::move(hooks); }
    static constexpr std::chrono::milliseconds kQuitDelay{400};
    // Starts the shell that waits for this process to end and then starts `target`; the app
    // quits 0.4 s later. When the shell cannot be started the app stays, and the phase becomes
    // failed with the restart message.
    void relaunch(const QString& target);

    // Reads a reply body. An undecodable body gives no value and a description in `error`.
    struct CheckResponse {
        bool updateAvailable = false;
        std::optional<QString> direction;
        std::optional<QString> downloadURL;
        std::optional<UpdateInfo> latest;  // filled except for the address and direction
    };
    static std::optional<CheckResponse> decodeCheckResponse(const QByteArray& body,
                                                            QString* error = nullptr);
    // The offer a decoded reply makes, or none.
    std::optional<UpdateInfo> offerFrom(const CheckResponse& response) const;
    // An ISO 8601 date-time with its time zone, with or without fractional seconds.
    static std::optional<QDateTime> parseInternetDate(const QString& text);

signals:
    void availableChanged();
    void phaseChanged();
    void lastCheckedChanged();
    void dismissedVersionChanged();
    void autoCheckEnabledChanged();
    // A check that went ahead has ended (its results are in place).
    void checkFinished();
    // downloadAndInstall() went ahead; the pipeline picks it up from here.
    void installRequested(const velnor::update::UpdateInfo& offer);

private:
    struct Check;
    struct Run;

    void startRun(const UpdateInfo& offer);
    void prepareRun(const std::shared_ptr<Run>& run);
    // Removes the download and any unpacking of a refused run, then ends it failed.
    void refuse(const std::shared_ptr<Run>& run, const QString& file, const QString& message);
    void startDownload(const std::shared_ptr<Run>& run, const QString& folder);
    void downloaded(const std::shared_ptr<Run>& run, const QString& file, const QString& digest);
    void endRun(const Phase& phase);
    // The installer handed to the user: ready to open where it now lies, and shown (never
    // opened) in the file manager.
    void fallbackToInstaller(const QString& file, platform::FileRevealer* revealer);
    // Runs `work` on a thread of its own (never the shared pool); `done` follows on this thread.
    void startWorker(std::function<void()> work, std::function<void()> done);

    void setLastChecked(const std::optional<QDateTime>& when);
    void recordCheck();
    void writeSetting(const QString& key, const QVariant& value);
    bool startCheck(bool userInitiated, bool fromLoop);
    void finishCheck();
    void failCheck(const QString& description);
    void stopLoop();
    void waitThenCheck(quint64 generation, std::chrono::nanoseconds due);
    void loopCheck(quint64 generation);
    QNetworkAccessManager& network();

    platform::UserDefaults& defaults_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    CheckLimits limits_;

    std::optional<UpdateInfo> available_;
    Phase phase_;
    std::optional<QDateTime> lastChecked_;
    std::optional<QString> dismissedVersion_;
    bool autoCheckEnabled_ = true;
    // Keys whose stored value could not be read; kept aside before the first write.
    QStringList unreadable_;

    quint64 loopGeneration_ = 0;
    quint64 nextGeneration_ = 1;
    platform::Scheduler::Handle loopWait_ = 0;
    RelaunchHooks relaunchHooks_;
    InstallEnvironment installEnvironment_;
    std::shared_ptr<Run> run_;
    quint64 runGeneration_ = 0;
    std::vector<QThread*> workers_;
    bool removingLeftovers_ = false;
    std::function<void()> afterLeftovers_;

    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<Check> check_;
};

}  // namespace velnor::update
