#include "scope/scope_state.h"

#include "core/state_reset.h"

char telescope = 'n';
char slewcom = '1';
int Port = 1;
char n = 'n', s = 's', e = 'e', w = 'w';

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    Port, e, n, s, slewcom, telescope, w};
}  // namespace
