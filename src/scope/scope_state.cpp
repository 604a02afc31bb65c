#include "scope/scope_state.h"

#include "core/state_reset.h"

char telescope = 'n';
char slewcom = '1';
int Port = 1;
char north_letter = 'n', south_letter = 's', east_letter = 'e', west_letter = 'w';

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    Port, east_letter, north_letter, south_letter, slewcom, telescope, west_letter};
}  // namespace
