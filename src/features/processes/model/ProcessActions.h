#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

#include "features/processes/model/ProcessListState.h"
#include "platform/ProcessSignaller.h"

namespace velnor::screens {

inline constexpr int kQuitSignal = 15;      // SIGTERM
inline constexpr int kForceQuitSignal = 9;  // SIGKILL

// What became of one signal: the result the signaller reported, or "refused" for a record not
// owned by the user, which never reaches it.
struct SignalOutcome {
    int32_t pid = 0;
    int signal = 0;
    platform::SignalResult result = platform::SignalResult::refused;
    bool operator==(const SignalOutcome&) const = default;
};

// Quit (SIGTERM) and Force Quit (SIGKILL) for one process or for the selection. Targets are the
// records of the newest sample (the single dialog's record as clicked), signalled through the
// signaller, which refuses anything that is not still the sampled process of this user. This
// program's own row is never signalled: it asks the application to quit, after every other
// target. The screen shows nothing of the results; lastOutcomes() keeps them.
class ProcessActions {
public:
    using Samples = ProcessListState::Samples;

    ProcessActions(ProcessListState& state, Samples samples, platform::ProcessSignaller& signaller,
                   int32_t ownPid, std::function<void()> quitApp);

    // The single-process dialog's Quit (15) and Force Quit (9); closes the dialog.
    void sendSignal(int signal, const ProcessRecord& record);
    void cancelPendingKill();
    // Clears the selection, the frozen order and the anchor.
    void deselectAll();
    // SIGTERM to each of `pids` (the bar's killable pids), then clears the selection.
    void quitSelected(const QSet<int32_t>& pids);
    // Opens the bulk dialog for exactly these pids, with their records as sampled now.
    void requestBulkForceQuit(const QSet<int32_t>& pids);
    // The bulk dialog's Cancel: the selection stays.
    void cancelBulkForceQuit();
    // "Force Quit All": SIGKILL to the pids captured when the dialog opened; then the dialog
    // closes and the selection is cleared (also with nothing pending).
    void forceQuitSelected();

    // The selected pids whose first record in the newest sample is the user's own.
    QSet<int32_t> killablePIDs() const;

    const std::vector<SignalOutcome>& lastOutcomes() const { return outcomes_; }
    int32_t ownPid() const { return ownPid_; }

    // The texts of the bar and the dialogs.
    static QString selectionText(qsizetype count);
    static QString quitTitle(const QString& name);
    static QString quitMessage(const QString& name);
    static QString forceQuitTitle(qsizetype count);
    static QString forceQuitMessage();

private:
    // Signals every record (this program's own last, by quitting the app).
    void signalAll(const std::vector<ProcessRecord>& records, int signal);
    std::vector<ProcessRecord> firstRecordsOf(const QSet<int32_t>& pids) const;

    ProcessListState& state_;
    Samples samples_;
    platform::ProcessSignaller& signaller_;
    int32_t ownPid_;
    std::function<void()> quitApp_;
    std::vector<ProcessRecord> pendingBulkRecords_;
    std::vector<SignalOutcome> outcomes_;
};

}  // namespace velnor::screens
