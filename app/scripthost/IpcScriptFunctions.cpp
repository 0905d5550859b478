// Script functions of topic messages between programs: a subscribed topic's messages arrive in
// the scripts as the event named by the topic.
#include "scripthost/CScriptHost.h"
#include "scripthost/ScriptFunctionTable.h"

namespace
{
// Called by the sink for a subscribed topic. The event value holds the name, the count and then
// the numbers; the topic becomes the event name.
int OnIPCMessage(const CIPCMessageData* pMessage)
{
    if (!pMessage)
        return 0;
    // The record came from another program: its texts are read within their 16-unit fields.
    CBasicVariable value;
    value.AddItem(pMessage->GetName());
    value.AddItem(static_cast<unsigned long>(pMessage->m_nCount));
    // The count was set by the sender, so the loop also stops at 32, the limit Broadcast uses when
    // filling the array. The count reported to the script is not reduced.
    for (std::uint32_t i = 0; i < pMessage->m_nCount && i < 32; ++i)
        value.AddItem(pMessage->m_dValues[i]);
    CScriptHost::RaiseEvent(pMessage->GetTopic(), value);
    return 0;
}

// The sink is started on first use, so a program whose scripts never call these functions does not
// run it. Null means that there is no host.
CIPCSink* RunningSink()
{
    CScriptHost* host = CScriptHost::GetInstance();
    if (!host)
        return nullptr;
    CIPCSink& sink = host->GetIPCSink();
    if (!sink.IsRunning())
        sink.Create();
    return &sink;
}

CBasicVariable AddListener(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return CBasicVariable(-1.0);
    const CString topic = args[0].GetStringValue();
    if (CIPCSink* sink = RunningSink())
        sink->RegisterClient(topic, OnIPCMessage);
    return CBasicVariable(0);
}

// Takes the topic, three numbers that are always required, and then optional values.
CBasicVariable Broadcast(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 4)
        return CBasicVariable(-1.0);
    const CString topic = args[0].GetStringValue();
    CIPCSink* sink = RunningSink();
    CIPCMessageData message;
    message.SetTopic(topic);
    // Only arguments after the first four count as values: a call with six has a count of 2, and
    // one with four has 0.
    message.m_nCount = static_cast<std::uint32_t>(args.size() - 4);
    message.m_dReal1 = args[1].GetNumberValue();
    message.m_dReal2 = args[2].GetNumberValue();
    message.m_dReal3 = args[3].GetNumberValue();
    for (std::size_t i = 4; i < args.size() && i - 4 < 32; ++i)
        message.m_dValues[i - 4] = args[i].GetNumberValue();
    if (sink)
        sink->BroadcastMessage(topic, &message);
    return CBasicVariable(0);
}

const SScriptFunction kIpcFunctions[] = {
    {L"orva_ipcaddlistener", AddListener, 0},
    {L"orva_ipcbroadcast", Broadcast, 0},
};
} // namespace

SScriptFunctionFamily GetIpcScriptFunctions()
{
    return {kIpcFunctions, std::size(kIpcFunctions)};
}
