// Linked into every test program: a rule of the window layer that a test breaks (a modal loop
// started inside a paint) fails the test that broke it, instead of passing unseen. Programs that
// do not link the window layer have no hook to install (the weak reference stays null).
#include <gtest/gtest.h>

extern "C" void OrvaSetTestFailureHook(void (*hook)(const char* utf8Text)) __attribute__((weak));

namespace
{
void FailRunningTest(const char* text)
{
    ADD_FAILURE() << text;
}

[[maybe_unused]] const bool g_installed = []
{
    if (OrvaSetTestFailureHook)
        OrvaSetTestFailureHook(&FailRunningTest);
    return true;
}();
} // namespace
