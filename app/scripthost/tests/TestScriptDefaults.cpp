// Every script test starts with the tests' script services and logging application installed.
#include "TestScriptServices.h"

#include "logging/tests/TestLoggingApp.h"

namespace
{
const bool g_installed = []
{
    SetScriptApplication(&TestScriptApplicationDefaults());
    SetScriptGps(&TestScriptGpsDefaults());
    SetLoggingApp(&TestLoggingDefaults());
    return true;
}();
} // namespace
