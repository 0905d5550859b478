#include "ui/ControlImpl.h"

namespace orva_ctl
{
void RegisterDateTimeClass() {}
} // namespace orva_ctl
