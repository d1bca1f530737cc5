// Until the complex kinds exist there are none to register: every complex stays
// without a kind.
#include "game/world/complex_kinds.h"

void ComplexKindsRegister() {}
void ComplexKindsReset() {}
