// Every logging test starts with the tests' logging application installed.
#include "TestLoggingApp.h"

namespace
{
const bool g_installed = []
{
    SetLoggingApp(&TestLoggingDefaults());
    return true;
}();
} // namespace
