// Every analysis command is built: none shows the "not available yet" box.
#include <gtest/gtest.h>

#include <string>

#include "analysis/analysis_commands.h"
#include "core/command_ids.h"
#include "support/headless_fixture.h"

namespace {

using AnalysisCommands = HeadlessApp;

TEST_F(AnalysisCommands, EachHasItsHandler) {
    const CommandSlice slice = analysis_command_slice();
    const int ids[] = {CM_PHOTOMETRY, CM_3D,    CM_ROWINT,         CM_COMPARISON,
                       CM_BLINK,      CM_LABEL, CM_BLINK_ORIGINAL, CM_BLINK_COMPARISON};
    for (int id : ids) {
        const CommandEntry* found = nullptr;
        // When several entries share an id, the last match is the one checked.
        for (const auto& e : slice.commands) {
            if (e.id == id) found = &e;
        }
        ASSERT_NE(found, nullptr) << id;
        EXPECT_NE(found->handler, nullptr) << found->function;
    }
    // The scripted answers cancel any file choice and click item 2 of dialog 8, so commands that
    // ask for either can carry on.
    Start();
    Script("file cancel\ndialog 8 click 2\n");
    for (int id : ids) backend.DoLine("command " + std::to_string(id));
    // Every box raised by any of the commands is searched, not only the last one.
    for (const auto& box : backend.Events("box")) EXPECT_EQ(box.find("not available yet"), std::string::npos) << box;
}

}  // namespace
