// The telescope link: which interface drives the mount, on which serial port,
// and the letters its moves are sent with. Kept in the settings file.
#pragma once
#include <vector>

// ---- User state: settings rows, shown by the defaults dialog ----
extern char telescope;   // 'n' none, 'l' LX200, 'b' autoguider socket, 'i' INDI server (default 'n')
extern char slewcom;     // serial port choice of the telescope, '1' … '5' (default '1')
extern int Port;         // serial port the telescope commands go to, 0 or 1 (default 1)
// The letters sent for north, south, east and west (default 'n', 's', 'e', 'w'):
// a mount wired the other way round has its pairs swapped here.
extern char north_letter, south_letter, east_letter, west_letter;

// This folder's rows of the settings file (telescope link and direction letters), gathered with the
// other owners' rows in ui/settings_table.h.
struct SettingsRow;
const std::vector<SettingsRow>& scope_settings_rows();
