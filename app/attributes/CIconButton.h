// The icon push button lives with the other common controls of the foundation.
#pragma once

#include "foundation/CIconButton.h"
