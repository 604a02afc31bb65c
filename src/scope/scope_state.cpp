#include "scope/scope_state.h"

char telescope = 'n';
char slewcom = '1';
int Port = 1;
char n = 'n', s = 's', e = 'e', w = 'w';
