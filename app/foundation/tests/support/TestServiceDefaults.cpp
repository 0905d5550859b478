// Linked into the test programs whose code under test reaches the program's services without the
// program: every test starts with the tests' doubles installed.
#include "foundation/tests/TestServiceDefaults.h"

namespace
{
const bool g_installed = []
{
    InstallTestServiceDefaults();
    return true;
}();
} // namespace
