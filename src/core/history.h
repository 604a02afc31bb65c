// The processing history: one line per operation in process_info.
#pragma once

// Writes `line` into the first empty entry among the first 15 of process_info,
// cut to 39 characters. When all 15 are in use the line is dropped silently.
void add_process_info(const char* line);
