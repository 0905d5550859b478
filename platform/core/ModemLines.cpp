/*
 * Keeps a mutex-guarded map from port handle to the function codes recorded for it, appended in
 * call order and handed out as copies.
 */
#include "core/ModemLines.h"

#include <map>
#include <mutex>

namespace
{
std::mutex g_modemMutex;
std::map<HANDLE, std::vector<DWORD>>& Requests()
{
    static std::map<HANDLE, std::vector<DWORD>> requests;
    return requests;
}
}

void RecordModemLineRequest(HANDLE port, DWORD function)
{
    std::lock_guard<std::mutex> lock(g_modemMutex);
    Requests()[port].push_back(function);
}

std::vector<DWORD> GetModemLineRequests(HANDLE port)
{
    std::lock_guard<std::mutex> lock(g_modemMutex);
    const auto found = Requests().find(port);
    // A port with no record gives an empty list, and find adds no entry for it.
    return found == Requests().end() ? std::vector<DWORD>{} : found->second;
}

void ClearModemLineRequests()
{
    std::lock_guard<std::mutex> lock(g_modemMutex);
    Requests().clear();
}
