#include "ui/ControlImpl.h"

namespace orva_ctl
{
void RegisterTreeViewClass() {}
} // namespace orva_ctl
