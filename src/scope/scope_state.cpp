#include "scope/scope_state.h"

char telescope = 'n';
char slewcom = '1';
int Port = 1;
char north_letter = 'n', south_letter = 's', east_letter = 'e', west_letter = 'w';
