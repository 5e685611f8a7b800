/*
 * Checks how quit requests for processes are turned into signals. A test selects rows or sets a
 * pending dialog on the list state, then calls the actions, which read that state and the current
 * sample and pass targets to a fake signaller. The signaller records the calls instead of reaching
 * real processes, and a counter records requests to quit the app itself. State and actions read
 * the same sample vector, so a test can change a process between the opening of a dialog and its
 * answer.
 */
#include <gtest/gtest.h>

#include "features/processes/model/ProcessActions.h"
#include "support/FakeProcessSignaller.h"

using namespace velnor::screens;
using velnor::platform::SignalResult;
using velnor::test::FakeProcessSignaller;

namespace {

// Given to both the signaller and the actions, so that a record with this pid counts as the app's
// own.
constexpr int32_t kOwnPid = 4242;

// The start time is derived from the pid, so records differ in it and a test can tell which one
// was signalled: pid 11 gets 511. A record that is not the user's gets owner 0 instead of 1000,
// the uid the fake signaller is built with.
ProcessRecord rec(int32_t pid, bool mine = true) {
    ProcessRecord r;
    r.pid = pid;
    r.name = QStringLiteral("p%1").arg(pid);
    r.ownedByCurrentUser = mine;
    r.ownerUid = mine ? 1000 : 0;
    r.startTime = 500 + uint64_t(pid);
    return r;
}

// Members are built in the order they are declared, and that order matters: the state reads the
// sample and the modifiers, and the actions take the state and the signaller. The callbacks
// capture this, so a copied rig would still read the first one.
struct Rig {
    std::vector<ProcessRecord> sample = {rec(10), rec(11), rec(12, false), rec(kOwnPid), rec(13)};
    Qt::KeyboardModifiers held = Qt::NoModifier;
    ProcessListState state{[this]() -> const auto& {return sample;
}, [this] { return held; }
};  // namespace
FakeProcessSignaller signaller{1000, kOwnPid};
int quits = 0;
ProcessActions actions{state, [this]() -> const auto& {return sample;
}
, signaller, kOwnPid, [this] { ++quits; }
}
;

// Clicks with Control held, which adds each pid to what is already selected; a later call extends
// the selection. The modifier is released afterwards so that it does not leak into other clicks.
void select(std::initializer_list<int32_t> pids) {
    held = Qt::ControlModifier;
    for (int32_t p : pids)
        state.handleRowClick(p);
    held = Qt::NoModifier;
}
}
;

TEST(ProcessActions, SingleDialogSignalsTheRecordAsClickedAndKeepsTheSelection) {
    Rig rig;
    rig.select({11, 13});
    // A copy, so that renaming the sample entry below leaves the clicked record as it was.
    const ProcessRecord clicked = rig.sample[0];
    rig.state.setPendingKill(clicked);
    // The process changes name before the answer: the dialog's record is the one signalled.
    rig.sample[0].name = QStringLiteral("renamed");
    rig.actions.sendSignal(kQuitSignal, *rig.state.pendingKill());
    EXPECT_FALSE(rig.state.pendingKill());
    EXPECT_EQ(rig.signaller.sent(), (std::vector<std::pair<int32_t, int>>{{10, 15}}));
    EXPECT_EQ(rig.signaller.calls[0].target.startTime, clicked.startTime);
    EXPECT_EQ(rig.state.selectedPIDs(), (QSet<int32_t>{11, 13}));

    rig.state.setPendingKill(rec(kOwnPid));
    rig.actions.sendSignal(kForceQuitSignal, *rig.state.pendingKill());
    EXPECT_EQ(rig.quits, 1) << "its own row quits the app";
    EXPECT_EQ(rig.signaller.calls.size(), 1u) << "and signals nothing";

    rig.state.setPendingKill(rec(12, false));
    rig.actions.sendSignal(kForceQuitSignal, rec(12, false));
    EXPECT_EQ(rig.signaller.calls.size(), 1u) << "a record not owned is never signalled";
    // A refused target still gets an outcome, although the signaller was not called for it.
    EXPECT_EQ(rig.actions.lastOutcomes().at(0).result, SignalResult::refused);

    rig.state.setPendingKill(rec(13));
    rig.actions.cancelPendingKill();
    EXPECT_FALSE(rig.state.pendingKill());
    EXPECT_EQ(rig.signaller.calls.size(), 1u);
}

TEST(ProcessActions, BulkQuitTakesTheKillablePidsAndQuitsItselfLast) {
    Rig rig;
    rig.select({10, 12, kOwnPid, 99});  // 12 is another user's; 99 left the sample
    // The text counts the whole selection, while the killable set leaves out 12 and 99 and so has
    // two members.
    EXPECT_EQ(ProcessActions::selectionText(rig.state.selectedPIDs().size()),
              QStringLiteral("4 processes selected"));
    const QSet<int32_t> killable = rig.actions.killablePIDs();
    EXPECT_EQ(killable, (QSet<int32_t>{10, kOwnPid}));
    rig.signaller.results[10] = SignalResult::gone;
    rig.actions.quitSelected(killable);
    // The selection is cleared even though the one signal sent came back as gone.
    EXPECT_TRUE(rig.state.selectedPIDs().isEmpty());
    EXPECT_FALSE(rig.state.frozenList());
    EXPECT_FALSE(rig.state.anchorPID());
    ASSERT_EQ(rig.signaller.calls.size(), 1u);
    EXPECT_EQ(rig.signaller.calls[0].target.pid, 10);
    EXPECT_EQ(rig.signaller.calls[0].signal, 15);
    // The app's own pid was in the set but has no outcome here, since it goes through the quit
    // callback and not the signaller.
    EXPECT_EQ(rig.actions.lastOutcomes(),
              (std::vector<SignalOutcome>{{10, 15, SignalResult::gone}}));
    EXPECT_EQ(rig.quits, 1);

    // Only other users' processes selected: nothing is killable.
    rig.select({12});
    EXPECT_TRUE(rig.actions.killablePIDs().isEmpty());
    EXPECT_EQ(ProcessActions::selectionText(1), QStringLiteral("1 process selected"));
}

TEST(ProcessActions, ForceQuitAllSignalsTheSetCapturedWhenTheDialogOpened) {
    Rig rig;
    rig.select({10, 11, 12});
    rig.actions.requestBulkForceQuit(rig.actions.killablePIDs());
    ASSERT_TRUE(rig.state.pendingBulkKill());
    EXPECT_EQ(ProcessActions::forceQuitTitle(rig.state.pendingBulkKill()->size()),
              QStringLiteral("Force Quit 2 Processes?"));
    EXPECT_EQ(ProcessActions::forceQuitTitle(1), QStringLiteral("Force Quit 1 Process?"));

    // Cancel keeps the selection.
    rig.actions.cancelBulkForceQuit();
    EXPECT_FALSE(rig.state.pendingBulkKill());
    EXPECT_EQ(rig.state.selectedPIDs(), (QSet<int32_t>{10, 11, 12}));
    EXPECT_TRUE(rig.signaller.calls.empty());

    rig.actions.requestBulkForceQuit(rig.actions.killablePIDs());
    // While the dialog is open, 13 joins the selection and 11's pid is taken by a new process.
    rig.select({13});
    // Pid 11 now starts at 518 in the sample. The signal must still carry 511, the value captured
    // with the request, because a pid alone cannot tell the old process from the new one.
    rig.sample[1].startTime += 7;
    rig.actions.forceQuitSelected();
    std::vector<int32_t> targets;
    for (const auto& c : rig.signaller.calls) {
        targets.push_back(c.target.pid);
        EXPECT_EQ(c.signal, 9);
    }
    // The pids come from a set, which has no fixed order, so they are sorted before comparing.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<int32_t>{10, 11}));
    for (const auto& c : rig.signaller.calls) {
        if (c.target.pid == 11) {
            EXPECT_EQ(c.target.startTime, 511u) << "the start time as sampled, not the new one";
        }
    }
    EXPECT_FALSE(rig.state.pendingBulkKill());
    EXPECT_TRUE(rig.state.selectedPIDs().isEmpty());

    // With nothing pending it still clears.
    rig.select({10});
    rig.actions.forceQuitSelected();
    EXPECT_TRUE(rig.state.selectedPIDs().isEmpty());
    // Still the two calls from before: without a captured set, the selected pid 10 is not
    // signalled.
    EXPECT_EQ(rig.signaller.calls.size(), 2u);
}

TEST(ProcessActions, DialogTexts) {
    EXPECT_EQ(ProcessActions::quitTitle(QStringLiteral("Mail")), QStringLiteral("Quit Mail?"));
    EXPECT_EQ(ProcessActions::quitMessage(QStringLiteral("Mail")),
              QStringLiteral("Quit sends SIGTERM so Mail can save data. Force Quit sends SIGKILL "
                             "immediately."));
    EXPECT_EQ(ProcessActions::forceQuitMessage(),
              QStringLiteral("Force Quit sends SIGKILL immediately without giving apps a chance "
                             "to save data."));
    // Zero takes the plural; the singular is for exactly one.
    EXPECT_EQ(ProcessActions::forceQuitTitle(0), QStringLiteral("Force Quit 0 Processes?"));
}

}  // namespace
