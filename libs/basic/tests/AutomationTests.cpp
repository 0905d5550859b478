// Automation objects: a test object registered under a ProgID, driven by scripts through
// createobject, property reads and writes and method calls, with the failure boxes answered.
#include "ScriptTestUtil.h"

#include "core/OleAuto.h"

#include <cstring>
#include <map>

using namespace basictest;
using namespace scripttest;

namespace
{
// Test objects alive: raised by the constructor, lowered when the last reference goes. Zero after
// a run proves that the interpreter released every reference it took.
int g_live = 0;
// Both lists describe the latest Invoke only and keep the order of rgvarg, which holds the last
// argument first.
std::vector<VARTYPE> g_lastArgTypes;
std::vector<std::wstring> g_lastArgs;

// Called back by the caller of Invoke, because a deferred fill leaves the description out of
// EXCEPINFO until somebody asks for it.
HRESULT FillFailure(EXCEPINFO* info)
{
    info->bstrSource = SysAllocString(L"Orva.TestObject");
    info->bstrDescription = SysAllocString(L"Server failed");
    info->scode = E_FAIL;
    return S_OK;
}

// Converts into a temporary, so the caller's variant keeps its type and value. A variant with no
// string form gives "?".
std::wstring Text(const VARIANT& v)
{
    VARIANT t;
    VariantInit(&t);
    std::wstring s = SUCCEEDED(VariantChangeType(&t, &v, 0, VT_BSTR)) && t.bstrVal ? t.bstrVal : L"?";
    VariantClear(&t);
    return s;
}

class CTestObject final : public IDispatch
{
public:
    CTestObject()
    {
        ++g_live;
        // VariantCopy and VariantClear release what the variant held before, so it has to start as
        // a valid empty one.
        VariantInit(&m_value);
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch))
        {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is kept in a local because the member is gone once the object has deleted
        // itself.
        ULONG n = --m_refs;
        if (n == 0)
        {
            VariantClear(&m_value);
            --g_live;
            delete this;
        }
        return n;
    }
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    // Names are matched with their exact case. An unknown one is refused here, before any Invoke;
    // the tests expect a script error for a write or a method call, but an empty value for a read.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override
    {
        static const std::map<std::wstring, DISPID> kIds = {{L"Value", 1}, {L"Add", 2},    {L"SetValue", 3},
                                                            {L"Fail", 4},  {L"Broken", 5}, {L"Flag", 6},
                                                            {L"Real", 7},  {L"Small", 8}};
        EXPECT_EQ(lcid, static_cast<LCID>(0x0800));
        if (count != 1)
            return DISP_E_UNKNOWNNAME;
        auto it = kIds.find(names[0]);
        if (it == kIds.end())
            return DISP_E_UNKNOWNNAME;
        ids[0] = it->second;
        return S_OK;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                   UINT*) override
    {
        // Cleared before the call is dispatched, so a call without arguments leaves both lists
        // empty.
        g_lastArgTypes.clear();
        g_lastArgs.clear();
        for (UINT i = 0; i < params->cArgs; ++i)
        {
            g_lastArgTypes.push_back(params->rgvarg[i].vt);
            g_lastArgs.push_back(Text(params->rgvarg[i]));
        }
        switch (id)
        {
        case 1:
            if (flags & DISPATCH_PROPERTYPUT)
            {
                // By the automation convention, the new value of a property arrives as a single
                // argument named DISPID_PROPERTYPUT.
                if (params->cArgs != 1 || params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                    return DISP_E_PARAMNOTFOUND;
                return VariantCopy(&m_value, &params->rgvarg[0]);
            }
            return VariantCopy(result, &m_value);
        case 2: // Add(a, b): the arguments as the script wrote them, joined
        {
            if (!(flags & DISPATCH_METHOD) || params->cArgs != 2)
                return DISP_E_BADPARAMCOUNT;
            result->vt = VT_BSTR;
            // Since the arguments are reversed, Add(1, "x") has "x" at index 0 and 1 at index 1;
            // swapping them back gives "1,x".
            result->bstrVal = SysAllocString((Text(params->rgvarg[1]) + L"," + Text(params->rgvarg[0])).c_str());
            return S_OK;
        }
        case 3: // SetValue(v): gives back what arrived
            if (params->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            return VariantCopy(result, &params->rgvarg[0]);
        case 4:
        case 5:
            // Zeroing leaves the strings null, so the text can reach the script only if the
            // interpreter calls the deferred function.
            std::memset(info, 0, sizeof(*info));
            info->wCode = 1001;
            info->pfnDeferredFillIn = FillFailure;
            return DISP_E_EXCEPTION;
        case 6:
            result->vt = VT_BOOL;
            // VARIANT_TRUE is -1, which is what the script prints.
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        case 7:
            result->vt = VT_R4;
            result->fltVal = 2.5f;
            return S_OK;
        case 8:
            result->vt = VT_I2;
            result->iVal = -7;
            return S_OK;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    // A new object starts with one reference, which belongs to whoever asked the factory for it.
    ULONG m_refs = 1;
    VARIANT m_value;
};

IDispatch* MakeTestObject()
{
    return new CTestObject;
}
} // namespace

// One script covers reads, writes, calls and both failures; shorter runs then look at the
// arguments of a single call, since the record holds just the last one.
TEST(Automation, PropertiesMethodsAndFailures)
{
    ASSERT_TRUE(AfxRegisterAutomationObject(L"Orva.TestObject", MakeTestObject));
    g_live = 0;
    // Assigning obj to copy and then overwriting obj checks that the second variable keeps the
    // object alive: copy.Value still prints "text".
    Shown shown = RunScript("obj = createobject(\"Orva.TestObject\")\n"
                            "obj.Value = 5\nprint obj.Value\n"
                            "obj.Value = \"text\"\nprint obj.Value\n"
                            "x = obj.NoSuchProperty\nprint x\n"
                            "print obj.Add(1, \"x\")\n"
                            "print obj.SetValue(2.75)\n"
                            "print obj.Flag\nprint obj.Real\nprint obj.Small\n"
                            "z = 9\nz = obj.Fail()\nprint z\n"
                            "b = obj.Broken\nprint b\n"
                            "copy = obj\nobj = 0\nprint copy.Value\n"
                            "print \"end\"\n",
                            true);
    // The empty third line is the unknown property. The 9 that z held does not survive the failed
    // call.
    EXPECT_EQ(Narrow(shown.output), "5\ntext\n\n1,x\n2\n-1\n2.500000\n-7\nServer failed\nServer failed\ntext\nend\n");
    EXPECT_TRUE(shown.errors.empty()) << (shown.errors.empty() ? "" : Narrow(shown.errors[0]));
    // 2.75 went as the integer 2.
    ASSERT_EQ(g_lastArgTypes.size(), 0u); // the last call was the property read of copy.Value
    EXPECT_EQ(g_live, 0);                 // the script's references are all released

    // The ProgID is in lower case here, so the run also checks that the lookup ignores case.
    Shown order = RunScript("obj = createobject(\"orva.testobject\")\ny = obj.SetValue(2.75)\n");
    ASSERT_EQ(g_lastArgTypes.size(), 1u);
    EXPECT_EQ(g_lastArgTypes[0], VT_I4);
    EXPECT_EQ(g_lastArgs[0], L"2");
    Shown add = RunScript("obj = createobject(\"Orva.TestObject\")\ny = obj.Add(1, \"x\")\n");
    ASSERT_EQ(g_lastArgTypes.size(), 2u);
    EXPECT_EQ(g_lastArgTypes[0], VT_BSTR); // the last argument first
    EXPECT_EQ(g_lastArgTypes[1], VT_I4);
    EXPECT_EQ(g_live, 0);
    // The next test registers the same ProgID again and asserts that this succeeds.
    AfxUnregisterAutomationObject(L"Orva.TestObject");
}

TEST(Automation, ScriptErrorsAndUnknownProgIds)
{
    ASSERT_TRUE(AfxRegisterAutomationObject(L"Orva.TestObject", MakeTestObject));
    // Each script is paired with the first error it must show: wrong argument counts, unknown
    // members, members of a number and members of an undefined variable.
    const struct
    {
        const char* program;
        const char* error;
    } cases[] = {
        {"x = createobject()\n", "Incorrect number of function parameters"},
        {"x = createobject(\"a\", \"b\")\n", "Incorrect number of function parameters"},
        {"obj = createobject(\"Orva.TestObject\")\nobj.NoSuchProperty = 1\n", "Field name does not exists in data structure"},
        {"obj = createobject(\"Orva.TestObject\")\ny = obj.NoSuchMethod(1)\n", "Field name does not exists in data structure"},
        {"n = 3\nn.Foo = 1\n", "Invalid argument type"},
        {"nothere.Foo = 1\n", "Undefined variable"},
        {"x = nothere.Foo\n", "Undefined variable"},
        {"n = 3\nx = n.Foo(1)\n", "Invalid argument type"},
    };
    for (const auto& c : cases)
    {
        Shown shown = RunScript(c.program, true);
        ASSERT_FALSE(shown.errors.empty()) << c.program;
        // The run goes on after an error box, so further errors may follow; only the first is
        // compared.
        EXPECT_EQ(Narrow(shown.errors[0]), c.error) << c.program;
    }
    // The platform's box, then a null object reference (shown as 0).
    Shown unknown = RunScript("q = createobject(\"No.Such.Object\")\nprint q\nprint \"on\"\n", true);
    // The box text has no line feed, so the 0 printed next follows it directly; "on" shows that
    // the script continued.
    EXPECT_EQ(Narrow(unknown.output), "Invalid class string.0\non\n");
    EXPECT_EQ(g_live, 0);
    AfxUnregisterAutomationObject(L"Orva.TestObject");
}
