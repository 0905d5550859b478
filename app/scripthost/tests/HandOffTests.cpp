// Hand-off records to the cruising programs: the record's text, length and checksum, and the
// window that receives it, found by its title.
#include "HostTestUtil.h"

#include "scripthost/HandOff.h"

#include <cstring>

#include "core/SharedMemory.h"

#include <sys/stat.h>

using namespace hosttest;

namespace
{
std::u16string RecordText(const SHandOffRecord& r)
{
    std::u16string text;
    for (int i = 0; i < SHandOffRecord::UNITS && r.units[i]; ++i)
        text += r.units[i];
    return text;
}

class CReceiver : public CWnd
{
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_COPYDATA)
        {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            m_Size = cds->cbData;
            m_Record.assign(static_cast<const char16_t*>(cds->lpData), cds->cbData / 2);
            *pResult = 1;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
    std::u16string m_Record;
    DWORD m_Size = 0;
};
} // namespace

TEST(HandOff, KvtRecordOfTheExample)
{
    // "P1" with 1 and 2: the tag and the name, then 2 and 1 each in 16 positions with ten decimals.
    SHandOffRecord r;
    ASSERT_TRUE(BuildHandOffRecord(KvtPointBody(L"P1", 2.0, 1.0), r));
    const std::u16string body = u"KVTpoint, P1, 2.0000000000    , 1.0000000000    ";
    std::int32_t sum = 0;
    for (char16_t u : body)
        sum += u;
    EXPECT_EQ(sum, 2563);
    EXPECT_EQ(RecordText(r), body + u", 48, 2563\r\n");
    // Body and tail take at most 127 code units: a name of 67 letters fills them (a body of 113
    // units whose checksum has five digits); one of 68 is refused, not cut.
    const std::u16string x67(67, u'x');
    ASSERT_TRUE(BuildHandOffRecord(KvtPointBody(CString(std::wstring(67, L'x').c_str()), 2.0, 1.0), r));
    EXPECT_EQ(RecordText(r), u"KVTpoint, " + x67 + u", 2.0000000000    , 1.0000000000    , 113, 10474\r\n");
    EXPECT_EQ(RecordText(r).size(), 127u);
    EXPECT_FALSE(BuildHandOffRecord(KvtPointBody(CString(std::wstring(68, L'x').c_str()), 2.0, 1.0), r));
    EXPECT_TRUE(RecordText(r).empty());
}

TEST_F(HostTest, RecordReachesTheWindowFoundByTitle)
{
    CWnd main;
    main.CreateEx(0, nullptr, L"OrvaField", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    m_App.m_pMain = &main;
    CReceiver desktop, inside, kvt;
    desktop.CreateEx(0, nullptr, L"DESKTOP", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr);
    inside.CreateEx(0, nullptr, L"My LumbrixPK", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr);
    kvt.CreateEx(0, nullptr, L"KVT Cruise System 2", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr);
    EXPECT_EQ(FindProgramWindow(main.GetSafeHwnd(), L"LumbrixPK", true), nullptr);
    EXPECT_EQ(FindProgramWindow(main.GetSafeHwnd(), L"LumbrixPK", false), inside.GetSafeHwnd());
    EXPECT_EQ(FindProgramWindow(main.GetSafeHwnd(), L"Desktop", false), nullptr);

    const std::wstring path = WriteScript(
        "kvt.bas",
        "x = dump(\"kvt\", orva_sendtokvt(\"P1\", 1, 2))\nx = dump(\"lum\", orva_sendtolumbrix(\"a\", 1, 2, "
        "3, 4))\n"
        "x = dump(\"few\", orva_sendtokvt(\"P1\", 1))\nx = dump(\"pel\", orva_sendtopelgor(1, 2))\n"
        "x = dump(\"long\", orva_sendtokvt(repeat(\"x\", 68), 1, 2))\n");
    EXPECT_TRUE(m_pHost->RunScript(path.c_str()));
    EXPECT_EQ(kvt.m_Size, 256u);
    EXPECT_EQ(RecordText(*[&]
                         {
                             static SHandOffRecord r;
                             std::memcpy(r.units, kvt.m_Record.data(), sizeof(r.units));
                             return &r;
                         }()),
              u"KVTpoint, P1, 2.0000000000    , 1.0000000000    , 48, 2563\r\n");
    EXPECT_TRUE(inside.m_Record.empty());
    ASSERT_EQ(Dumps().size(), 5u);
    EXPECT_EQ(Dumps()[0], L"kvt|n:True");
    EXPECT_EQ(Dumps()[1], L"lum|u:");
    EXPECT_EQ(std::wcstod(Dumps()[2].c_str() + 6, nullptr), -1.0);
    EXPECT_EQ(Dumps()[3], L"pel|n:True");
    // A record too long to send whole is not sent: the receiver keeps the one before.
    EXPECT_EQ(Dumps()[4], L"long|n:False");
    EXPECT_EQ(kvt.m_Record.substr(0, 12), u"KVTpoint, P1");
    m_App.m_pMain = nullptr;
    for (CWnd* w :
         {static_cast<CWnd*>(&kvt), static_cast<CWnd*>(&inside), static_cast<CWnd*>(&desktop), &main})
        w->DestroyWindow();
}

TEST(HandOff, SharedMemoryIsPrivateToTheUser)
{
    CNamedSharedMemory made;
    ASSERT_TRUE(made.Create(L"Test Map/File", 10));
    static_cast<unsigned char*>(made.GetData())[0] = 42;
    const std::string object = "/dev/shm/orva-" + std::to_string(::getuid()) + "-Test%20Map%2FFile";
    struct stat st
    {
    };
    ASSERT_EQ(::stat(object.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CNamedSharedMemory reader;
    ASSERT_TRUE(reader.OpenReadOnly(L"Test Map/File", 10));
    EXPECT_EQ(static_cast<const unsigned char*>(reader.GetData())[0], 42);
    EXPECT_FALSE(CNamedSharedMemory().OpenReadOnly(L"Test Map/File", 11)); // larger than it is
    // Open to others: refused.
    ::chmod(object.c_str(), 0644);
    EXPECT_FALSE(CNamedSharedMemory().OpenReadOnly(L"Test Map/File", 10));
    EXPECT_TRUE(reader.Close());
    EXPECT_TRUE(made.Close());
    EXPECT_NE(::stat(object.c_str(), &st), 0); // the creator removed the name
}
