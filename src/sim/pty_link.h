// A pseudo-terminal for the simulated mount to answer on, linked at a path of
// the user's choice so that other programs can open it as a serial port.
//
// The terminal is raw: every byte passes both ways unchanged (no echo, no
// line editing, no newline translation). The link is a symbolic link to the
// terminal's device name (/dev/pts/N). Only an absent path, or a stale link of
// this kind (one into /dev/pts/ whose device no longer exists), is taken;
// anything else at the path is left alone and refused. The program keeps the
// terminal's device open itself, so the terminal lives on while programs
// connect and disconnect.
#pragma once

#include <string>

namespace sim {

enum class LinkState {
    kAbsent,    // nothing at the path
    kStale,     // a link into /dev/pts/ whose device is gone: free to replace
    kLive,      // a link into /dev/pts/ whose device is there: another mount may be using it
    kForeign,   // anything else (a file, a folder, a link elsewhere)
};

// What is at `path` now.
LinkState ExamineLink(const std::string& path);

class PtyLink {
public:
    PtyLink() = default;
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;
    ~PtyLink() { Close(); }

    // Opens a raw pseudo-terminal and links it at `path`. False, with the
    // reason in `error`, when either cannot be done; nothing is left behind then.
    bool Open(const std::string& path, std::string& error);
    // Removes the link if it still points at this terminal, and closes the terminal.
    void Close();

    // The side the mount reads requests from and writes answers to (non-blocking).
    int master_fd() const { return master_; }
    const std::string& device_name() const { return device_; }
    const std::string& link_path() const { return link_; }

private:
    int master_ = -1;
    int slave_ = -1;   // held open so the terminal outlives the programs that use it
    std::string device_;
    std::string link_;
};

}  // namespace sim
