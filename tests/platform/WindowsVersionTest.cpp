/*
 * Tests TWindowsVersionCode: codes compare in release order, service-pack updates order within a
 * release, Value round-trips through System and Update, and the Windows 7 and pre-Vista predicates
 * split the list at the expected places.
 */
#include "platform/WindowsVersion.h"

#include <gtest/gtest.h>

namespace lodestar {
namespace {

using enum TWindowsSystem;

TEST(WindowsVersion, CodesOrderReleasesAndTheirUpdates) {
    TWindowsVersionCode ordered[] = {
        {},
        {wsWindowsXP, 3},
        {wsServer2003R2, 2},
        {wsWindowsVista},
        {wsWindowsVista, 2},
        {wsServer2008, 2},
        {wsWindows7},
        {wsServer2008R2, 1},
        {wsWindows10, 1},
        {wsWindows10, 2},
        {wsServer2016},
        {wsNewer},
    };
    // Each element must be strictly less than the next, which also covers the default code sorting
    // first and wsNewer last.
    for (std::size_t i = 1; i < std::size(ordered); ++i) EXPECT_LT(ordered[i - 1], ordered[i]) << i;
    EXPECT_EQ(TWindowsVersionCode(wsWindows7).Value(), 0x80000u);
    EXPECT_EQ(TWindowsVersionCode(wsNewer).Value(), 0xFF000000u);
    TWindowsVersionCode vistaSp2(wsWindowsVista, 2);
    EXPECT_EQ(vistaSp2.Value(), 0x60200u);
    EXPECT_EQ(vistaSp2.System(), wsWindowsVista);
    EXPECT_EQ(vistaSp2.Update(), 2);
}

TEST(WindowsVersion, Windows7OrLaterAndBeforeVista) {
    struct Case {
        TWindowsVersionCode code;
        bool windows7OrLater, beforeVista;
    } cases[] = {
        {{}, false, true},
        {{wsServer2003R2, 2}, false, true},
        {{wsWindowsVista}, false, false},
        {{wsServer2008, 2}, false, false},
        {{wsWindows7}, true, false},
        {{wsServer2008R2}, true, false},
        {{wsNewer}, true, false},
    };
    for (const auto& c : cases) {
        // A failure prints the code's raw value in hex, to show which case failed.
        EXPECT_EQ(c.code.IsWindows7OrLater(), c.windows7OrLater) << std::hex << c.code.Value();
        EXPECT_EQ(c.code.IsBeforeVista(), c.beforeVista) << std::hex << c.code.Value();
    }
}

}  // namespace
}  // namespace lodestar
