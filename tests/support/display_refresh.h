// Checks that a command refreshed the display: the refresh replaces the display
// file through a new file renamed over the old one, so a refreshed display file
// is a different file (a new inode) or appears where there was none.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "platform/paths.h"

inline ::testing::AssertionResult RefreshesDisplay(const std::function<void()>& action,
                                                   const char* fixed = "c:\\hvk_r4.bmp") {
    const std::string path = platform::map_path(fixed);
    struct stat before {};
    const bool existed = ::stat(path.c_str(), &before) == 0;
    action();
    struct stat after {};
    if (::stat(path.c_str(), &after) != 0) return ::testing::AssertionFailure() << path << " was not written";
    if (existed && after.st_ino == before.st_ino && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
        after.st_mtim.tv_nsec == before.st_mtim.tv_nsec) {
        return ::testing::AssertionFailure() << path << " was not rewritten";
    }
    return ::testing::AssertionSuccess();
}
