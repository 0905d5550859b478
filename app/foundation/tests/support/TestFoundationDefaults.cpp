// Linked into the test programs whose code under test reaches the foundation's services without
// the program: every test starts with the tests' defaults installed.
#include "foundation/tests/TestFoundationServices.h"

namespace
{
const bool g_installed = []
{
    SetFoundationServices(&TestFoundationDefaults());
    return true;
}();
} // namespace
