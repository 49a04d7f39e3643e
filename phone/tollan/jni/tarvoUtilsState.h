// Shared between the parts of the utility module.
#pragma once

void tarvoUtilResetPPPdState(void);
