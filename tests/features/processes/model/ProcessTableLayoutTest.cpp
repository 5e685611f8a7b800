#include <gtest/gtest.h>

#include "features/processes/model/ProcessTableLayout.h"

using namespace velnor::screens;
using C = ProcessColumn;

namespace {

// What the layout gives the name and Path at a width, and how wide the table then is.
struct Case {
    const char* what;
    std::vector<ProcessColumn> columns;
    int available;
    int name;
    int path;  // 0 without a Path column
    int total;
};

int pathWidth(const ProcessTableLayout& l) {
    for (int c = 0; c < int(l.columns().size()); ++c)
        if (l.columns()[size_t(c)] == C::path)
            return l.slot(c + 2).width;
    return 0;
}

}  // namespace

TEST(ProcessTableLayout, NameFirstThenPathThenAScrollOfAtLeastSixteen) {
    const std::vector<ProcessColumn> extra = {C::cpu,     C::cpuTime, C::user, C::physFootprint,
                                              C::threads, C::kind,    C::pid,  C::path};
    // Everything but the name and Path: the insets, the icon, the quit button, eight gaps after
    // the name's and the other columns' widths.
    const int fixed = 2 * 16 + 24 + 14 + 14 + 32 + 8 * 14 + 90 + 78 + 62 + 86 + 66 + 58 + 60;
    const Case cases[] = {
        {"room for all", extra, fixed + 600, 360, 240, fixed + 600},
        {"Path shrinks before the name goes below its room", extra, fixed + 400, 200, 200,
         fixed + 400},
        {"Path at its least", extra, fixed + 320, 200, 120, fixed + 320},
        {"then the name narrows", extra, fixed + 250, 130, 120, fixed + 250},
        {"a shortfall under sixteen comes out of the name", extra, fixed + 120 + 64 - 15, 49, 120,
         fixed + 120 + 64 - 15},
        {"sixteen or more scrolls", extra, fixed + 120 + 64 - 16, 64, 120, fixed + 120 + 64},
        {"without Path the name takes the rest",
         {C::cpu, C::pid},
         700,
         700 - (2 * 16 + 24 + 14 + 14 + 32 + 2 * 14 + 90 + 60),
         0,
         700},
    };
    for (const Case& c : cases) {
        const ProcessTableLayout l(c.columns, c.available);
        EXPECT_EQ(l.slot(ProcessTableLayout::kNameColumn).width, c.name) << c.what;
        EXPECT_EQ(pathWidth(l), c.path) << c.what;
        EXPECT_EQ(l.totalWidth(), c.total) << c.what;
        // The quit button closes the row at the table's width.
        EXPECT_EQ(l.slot(l.quitColumn()).right() + 16, l.totalWidth()) << c.what;
        // Scrolling starts where the minimum width says.
        EXPECT_EQ(l.totalWidth() > c.available,
                  c.available < ProcessTableLayout::minimumWidth(c.columns))
            << c.what;
    }
}
