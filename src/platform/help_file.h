// Where the program's user guide is found: the help file that Help opens.
#pragma once
#include <string>
#include <vector>

namespace platform {

// The folder holding the running program, or "" when it cannot be told.
std::string program_dir();

// The folders searched for the user guide, in order. $HVK_R4_GUIDE alone when
// it is set; otherwise the installed guide beside the program
// (<bin>/../share/hvk_r4/guide), the guide in the source tree the program was
// built from, and guide/ in the data folder.
std::vector<std::string> guide_folders();

// The contents page (index.html) of the first folder that has one, or "".
std::string find_guide_page(const std::vector<std::string>& folders);

// The guide's contents page to open: the one found, or else where the first
// folder would hold it, so that a failure names the place that was looked at.
std::string user_guide_page();

}  // namespace platform
