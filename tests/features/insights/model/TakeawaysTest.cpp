/*
 * Checks which insight issues still deserve a place against the current figures, and how the list
 * of takeaways is put together from issues, suggestions and patterns. Every test starts from the
 * same quiet figures and changes only what it needs, so a result can be traced to one altered
 * value. The first test asks about issues one at a time. The other two send whole insights and
 * patterns through and look at the order, the cuts, the icons and the tones.
 */
#include <gtest/gtest.h>

#include "features/insights/model/Takeaways.h"

using namespace velnor;
using namespace velnor::screens;
using Issue = insights::Insight::Issue;
using Severity = Issue::Severity;
using Pattern = insights::HistoryService::PatternInsight;

namespace {

// Each call draws a fresh id, so two issues with the same title are still different issues.
Issue issue(const char* title, const char* detail = "", Severity severity = Severity::warning) {
    Issue i;
    i.id = QUuid::createUuid();
    i.title = QString::fromUtf8(title);
    i.detail = QString::fromUtf8(detail);
    i.severity = severity;
    return i;
}

// Calm figures: 50 % memory, 20 % processor, a half-full volume.
LiveFigures calm() {
    // Used memory is the sum of the app, wired and compressed bytes, here 30 + 10 + 10 of 100, so
    // a test can move the share by changing appBytes alone.
    LiveFigures live;
    live.memory.totalBytes = 100;
    live.memory.appBytes = 30;
    live.memory.wiredBytes = 10;
    live.memory.compressedBytes = 10;
    live.cpu.user = 0.1;
    live.cpu.system = 0.1;
    live.disk.volumes = {engine::DiskVolume{"Root", "/", 100, 50, 50}};
    return live;
}

// The words of an issue choose a group, in upper or lower case, and the figures of that group then
// decide. An issue that falls into no group stays relevant whatever the figures say.
TEST(IssueRelevance, GroupsDecideByTheLiveFigures) {
    struct Case {
        const char* what;
        Issue issue;
        std::function<void(LiveFigures&)> change;
        bool relevant;
    };
    // With wired and compressed at 10 each, 60 app bytes make 80 % and 66 make 86 %. The system
    // share stays at 0.1, so a user share of 0.5 gives 0.6 and is not enough, while 0.51 gives
    // 0.61 and is. A pressure warning or a raised thermal state is enough by itself, even with
    // calm shares.
    const std::vector<Case> cases = {
        {"memory at 80 %", issue("High memory pressure"),
         [](LiveFigures& l) { l.memory.appBytes = 60; }, false},
        {"memory at 86 %", issue("High memory pressure"),
         [](LiveFigures& l) { l.memory.appBytes = 66; }, true},
        {"memory pressure warning", issue("Swap in use"),
         [](LiveFigures& l) { l.memory.pressure = engine::MemoryPressure::warning; }, true},
        {"memory with no total", issue("RAM is low"), [](LiveFigures& l) { l.memory = {}; }, false},
        // Memory and processor both named: the memory group alone decides.
        {"memory before processor", issue("Memory and CPU are busy"),
         [](LiveFigures& l) { l.cpu.user = 0.9; }, false},
        // "load" inside download: the processor group.
        {"download at 0.6 busy", issue("Heavy download"), [](LiveFigures& l) { l.cpu.user = 0.5; },
         false},
        {"download at 0.61 busy", issue("Heavy download"),
         [](LiveFigures& l) { l.cpu.user = 0.51; }, true},
        {"download while warm", issue("Heavy download"),
         [](LiveFigures& l) { l.cpu.thermalState = engine::ThermalLevel::fair; }, true},
        // "ram" inside program: the memory group.
        {"program", issue("A program misbehaves"), [](LiveFigures&) {}, false},
        {"battery words", issue("Battery health is declining", "Charge cycles are high"),
         [](LiveFigures&) {}, true},
        {"no group", issue("Something odd"), [](LiveFigures&) {}, true},
        {"storage 90 % on the second volume", issue("Low disk space"),
         [](LiveFigures& l) {
             // One full volume is enough: the first stays at 50 of 100 while this one is at 90.
             l.disk.volumes.push_back({"Data", "/data", 100, 90, 10});
         },
         true},
        {"storage at 85 %", issue("Storage nearly full"),
         [](LiveFigures& l) { l.disk.volumes[0].usedBytes = 85; }, false},
        {"storage without volumes", issue("Drive is full"),
         [](LiveFigures& l) { l.disk.volumes.clear(); }, false},
        {"storage skips an empty volume", issue("Volume full"),
         [](LiveFigures& l) {
             // With a total of zero no share can be worked out, so the 50 used bytes must not make
             // the volume count as full.
             l.disk.volumes = {{"Odd", "/odd", 0, 50, 0}};
         },
         false},
        {"detail decides too", issue("Slowdown", "The PROCESSOR runs hot"),
         [](LiveFigures& l) { l.cpu.user = 0.7; }, true},
    };
    for (const Case& c : cases) {
        // The figures are rebuilt for each case, so a change made by one cannot reach the next.
        LiveFigures live = calm();
        c.change(live);
        EXPECT_EQ(isStillRelevant(c.issue, live), c.relevant) << c.what;
    }
}

TEST(Takeaways, OrderCutsAndTones) {
    insights::Insight insight;
    insight.issues = {issue("Disk almost full", "", Severity::critical),
                      issue("Odd thing", "", Severity::info),
                      issue("Memory pressure", "", Severity::warning)};
    // Six go in and four come out: "Five" and "Six" are cut.
    insight.suggestions = {"One", "Two", "Three", "Four", "Five", "Six"};
    Pattern pattern;
    pattern.text = "Busiest around 14:00";
    pattern.category = Pattern::Category::warning;

    // The disk issue is dropped (volume half full), the memory one too (calm memory).
    const auto list = takeaways(insight, {pattern}, calm());
    // The test stops here on a wrong count, because the lines below index up to the sixth entry.
    ASSERT_EQ(list.size(), 6u);  // one issue, four suggestions, the pattern
    EXPECT_EQ(list[0].text, "Odd thing");
    EXPECT_EQ(list[0].icon, "info.circle.fill");
    EXPECT_EQ(list[0].tone, TakeawayTone::accent);
    EXPECT_EQ(list[1].text, "One");
    EXPECT_EQ(list[1].icon, "checkmark.circle.fill");
    EXPECT_EQ(list[4].text, "Four");
    EXPECT_EQ(list[5].icon, "calendar");
    EXPECT_EQ(list[5].tone, TakeawayTone::amber);

    // Severities map to their symbols and tones.
    LiveFigures full = calm();
    // The same insight now keeps its disk issue, since 99 of 100 bytes are used, and that issue
    // leads the list.
    full.disk.volumes[0].usedBytes = 99;
    const auto withDisk = takeaways(insight, {}, full);
    EXPECT_EQ(withDisk[0].icon, "exclamationmark.octagon.fill");
    EXPECT_EQ(withDisk[0].tone, TakeawayTone::red);

    // Each build makes new identities.
    const auto again = takeaways(insight, {pattern}, calm());
    // The insight is the same object in both calls, so an entry's id cannot simply be the id of
    // its issue.
    EXPECT_NE(again[0].id, list[0].id);
}

TEST(Takeaways, WithoutInsightOrFindings) {
    Pattern good;
    good.text = "Quiet day";
    good.category = Pattern::Category::good;
    // Two patterns go in and one comes out; the green tone is that of the good one, which is given
    // first.
    Pattern second;
    second.text = "Second";
    const auto onlyPattern = takeaways(std::nullopt, {good, second}, calm());
    ASSERT_EQ(onlyPattern.size(), 1u);
    EXPECT_EQ(onlyPattern[0].tone, TakeawayTone::green);
    EXPECT_TRUE(takeaways(std::nullopt, {}, calm()).empty());
    EXPECT_TRUE(relevantIssues(std::nullopt, calm()).empty());
    // An insight with neither issues nor suggestions adds nothing.
    EXPECT_TRUE(takeaways(insights::Insight{}, {}, calm()).empty());
}

}  // namespace
