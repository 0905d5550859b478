/*
 * Keeps a process-wide record, dialog by dialog, of which hooks were set. The functions take one
 * mutex before they touch the map, and readers get a copy of it.
 */
#include "foundation/DialogHooks.h"

#include <mutex>

namespace
{
std::mutex& ReportMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::map<std::string, bool>>& Reports()
{
    static std::map<std::string, std::map<std::string, bool>> reports;
    return reports;
}
} // namespace

void CheckDialogHooks(const char* dialog, std::initializer_list<CDialogHook> hooks)
{
    std::lock_guard<std::mutex> lock(ReportMutex());
    // Indexing creates the dialog's entry even when its hook list is empty.
    std::map<std::string, bool>& known = Reports()[dialog];
    for (const CDialogHook& hook : hooks)
    {
        // An empty hook stays on record even when a later opening of the dialog had it set.
        auto [at, added] = known.emplace(hook.name, hook.set);
        if (!added)
            at->second = at->second && hook.set;
    }
}

std::map<std::string, std::map<std::string, bool>> ReportedDialogHooks()
{
    std::lock_guard<std::mutex> lock(ReportMutex());
    return Reports();
}

void ResetDialogHookReports()
{
    std::lock_guard<std::mutex> lock(ReportMutex());
    Reports().clear();
}
