/*
 * Turns "VID:PID" into a udev rule line that gives group plugdev read and write (mode 0660) on
 * that USB device.
 */
#include "platform/usb/udev_rule.h"

#include <cctype>

namespace platform::usb {

namespace {
// Exactly four hex digits, lowercased into lower: "AbC1" gives "abc1".
bool four_hex(const std::string& s, std::string& lower) {
    if (s.size() != 4) return false;
    lower.clear();
    for (char c : s) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return true;
}
}  // namespace

bool udev_rule(const std::string& ids, std::string& rule) {
    // The split is at the first colon, so "1234:5678:9" fails because its second half is not four
    // characters.
    const auto colon = ids.find(':');
    if (colon == std::string::npos) return false;
    std::string vid, pid;
    if (!four_hex(ids.substr(0, colon), vid) || !four_hex(ids.substr(colon + 1), pid)) return false;
    rule = "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"" + vid + "\", ATTR{idProduct}==\"" + pid +
           "\", MODE=\"0660\", GROUP=\"plugdev\"";
    return true;
}

}  // namespace platform::usb
