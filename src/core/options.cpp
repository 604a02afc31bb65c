#include "core/options.h"

#include <cctype>

#include "core/state_reset.h"

std::string camera_choice = "usb";

namespace {
bool hex_id(const std::string& s) {
    if (s.empty() || s.size() > 4) return false;
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}
}  // namespace

bool valid_camera_choice(const std::string& t) {
    if (t == "sim" || t == "usb") return true;
    if (t.rfind("usb:", 0) != 0) return false;
    const std::string ids = t.substr(4);
    const auto colon = ids.find(':');
    return colon != std::string::npos && hex_id(ids.substr(0, colon)) && hex_id(ids.substr(colon + 1));
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    camera_choice};
}  // namespace
