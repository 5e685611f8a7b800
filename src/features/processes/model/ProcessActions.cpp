/*
 * Turns the choices made in the process list into signals. The single and the bulk paths both
 * build a list of records and hand it to signalAll(), which rewrites outcomes_ and is where the
 * signaller is called. Records come from the newest sample at the moment of the action, except for
 * the bulk force quit: requestBulkForceQuit() stores them beside the pid set in the state, and
 * forceQuitSelected() uses up both. Dialog and selection state is reset before signals go out, so
 * the quit callback, which comes last, finds it settled.
 */
#include "features/processes/model/ProcessActions.h"

namespace velnor::screens {

ProcessActions::ProcessActions(ProcessListState& state, Samples samples,
                               platform::ProcessSignaller& signaller, int32_t ownPid,
                               std::function<void()> quitApp)
    : state_(state),
      samples_(std::move(samples)),
      signaller_(signaller),
      ownPid_(ownPid),
      quitApp_(std::move(quitApp)) {}

// Signals once per entry, so callers pass one record per pid. The own pid is tested before
// ownership and leaves no outcome entry.
void ProcessActions::signalAll(const std::vector<ProcessRecord>& records, int signal) {
    outcomes_.clear();
    bool quitSelf = false;
    for (const ProcessRecord& r : records) {
        if (r.pid == ownPid_) {
            quitSelf = true;
            continue;
        }
        if (!r.ownedByCurrentUser) {
            outcomes_.push_back({r.pid, signal, platform::SignalResult::refused});
            continue;
        }
        // The start time and owner go along because a pid can be reused once the sampled process
        // has ended.
        const platform::SignalTarget target{r.pid, r.startTime, r.ownerUid};
        outcomes_.push_back({r.pid, signal, signaller_.send(target, signal)});
    }
    if (quitSelf && quitApp_)
        quitApp_();
}

// Keeps the sample's order; pids gone from the sample drop out, and a repeated pid yields its
// first record.
std::vector<ProcessRecord> ProcessActions::firstRecordsOf(const QSet<int32_t>& pids) const {
    std::vector<ProcessRecord> out;
    QSet<int32_t> seen;
    for (const ProcessRecord& r : samples_()) {
        if (!pids.contains(r.pid) || seen.contains(r.pid))
            continue;
        seen.insert(r.pid);
        out.push_back(r);
    }
    return out;
}

void ProcessActions::sendSignal(int signal, const ProcessRecord& record) {
    // A reference into the pending kill would not survive the reset below, so the copy must come
    // first.
    const ProcessRecord target = record;  // the dialog's record, kept as clicked
    state_.setPendingKill(std::nullopt);
    signalAll({target}, signal);
}

void ProcessActions::cancelPendingKill() {
    state_.setPendingKill(std::nullopt);
}

void ProcessActions::deselectAll() {
    state_.clearSelection();
}

void ProcessActions::quitSelected(const QSet<int32_t>& pids) {
    std::vector<ProcessRecord> targets;
    for (ProcessRecord& r : firstRecordsOf(pids))
        if (r.ownedByCurrentUser)
            targets.push_back(std::move(r));
    state_.clearSelection();
    signalAll(targets, kQuitSignal);
}

void ProcessActions::requestBulkForceQuit(const QSet<int32_t>& pids) {
    pendingBulkRecords_.clear();
    for (ProcessRecord& r : firstRecordsOf(pids))
        if (r.ownedByCurrentUser)
            pendingBulkRecords_.push_back(std::move(r));
    // The state gets all of `pids`, while the stored records cover just the user's own that are
    // still sampled.
    state_.setPendingBulkKill(pids);
}

void ProcessActions::cancelBulkForceQuit() {
    pendingBulkRecords_.clear();
    state_.setPendingBulkKill(std::nullopt);
}

void ProcessActions::forceQuitSelected() {
    std::vector<ProcessRecord> targets;
    // Copies the targets out before both sources are cleared. A record counts only while its pid
    // is still pending.
    if (const auto& pending = state_.pendingBulkKill())
        for (const ProcessRecord& r : pendingBulkRecords_)
            if (pending->contains(r.pid))
                targets.push_back(r);
    pendingBulkRecords_.clear();
    state_.setPendingBulkKill(std::nullopt);
    state_.clearSelection();
    if (!targets.empty())
        signalAll(targets, kForceQuitSignal);
    else
        outcomes_.clear();
}

QSet<int32_t> ProcessActions::killablePIDs() const {
    const QSet<int32_t>& selected = state_.selectedPIDs();
    QSet<int32_t> out;
    if (selected.isEmpty())
        return out;
    QSet<int32_t> seen;
    for (const ProcessRecord& r : samples_()) {
        if (!selected.contains(r.pid) || seen.contains(r.pid))
            continue;
        // Marked before the ownership test, so a later record of the same pid cannot overrule a
        // first one owned by someone else.
        seen.insert(r.pid);
        if (r.ownedByCurrentUser)
            out.insert(r.pid);
    }
    return out;
}

QString ProcessActions::selectionText(qsizetype count) {
    if (count == 1)
        return QStringLiteral("1 process selected");
    return QString::asprintf("%lld", static_cast<long long>(count)) +
           QStringLiteral(" processes selected");
}

QString ProcessActions::quitTitle(const QString& name) {
    return QStringLiteral("Quit ") + name + QStringLiteral("?");
}

QString ProcessActions::quitMessage(const QString& name) {
    return QStringLiteral("Quit sends SIGTERM so ") + name +
           QStringLiteral(" can save data. Force Quit sends SIGKILL immediately.");
}

QString ProcessActions::forceQuitTitle(qsizetype count) {
    return QStringLiteral("Force Quit ") +
           QString::asprintf("%lld", static_cast<long long>(count)) +
           (count == 1 ? QStringLiteral(" Process?") : QStringLiteral(" Processes?"));
}

QString ProcessActions::forceQuitMessage() {
    return QStringLiteral(
        "Force Quit sends SIGKILL immediately without giving apps a chance to save data.");
}

}  // namespace velnor::screens
