// The measuring tools: histogram, photometry, plots, blink, labels, the comparison image. This subsystem's slice of the command table.
#pragma once
#include "core/command_table.h"

CommandSlice analysis_command_slice();
