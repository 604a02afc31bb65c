// The "Set Program Defaults" command.
#pragma once

void CmINI();
