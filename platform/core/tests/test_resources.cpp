// String tables per module, the resource module switch, raw resources and version resources.
#include "core/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Walks a version resource as the handheld's published layout describes it (block headers one
// after the other, root value in bytes, other values in characters) and returns the text of the
// first non-empty block with the given key.
bool VersionText(const BYTE* res, size_t size, const std::wstring& name, std::wstring& out)
{
    // Puts a 16-bit number together from two bytes, low byte first: 0x34 0x12 gives 0x1234. This
    // works at any offset and on any byte order of the host.
    auto word = [&](size_t at) { return static_cast<size_t>(res[at] | (res[at + 1] << 8)); };
    size_t total = word(0);
    if (total > size)
        return false;
    size_t pos = 0;
    bool root = true;
    // A block header takes 6 bytes, three 16-bit words, of which only the second, the value
    // length, is used here. The walk stops when no whole header is left.
    while (pos + 6 <= total)
    {
        size_t valueLength = word(pos + 2);
        std::wstring key;
        size_t at = pos + 6;
        while (at + 1 < total && word(at) != 0)
        {
            key += static_cast<wchar_t>(word(at));
            at += 2;
        }
        at += 2;
        // Values start on a multiple of 4. For the root, the key of 15 characters ends at 36, its
        // null at 38, and the value begins at 40.
        at = (at + 3) & ~static_cast<size_t>(3);
        size_t valueBytes = root ? valueLength : valueLength * 2;
        // Blocks without a value are only containers and are passed over.
        if (!root && valueLength > 0 && key == name)
        {
            out.clear();
            // The length counts the terminating null, which is left out: "3.20.1" has length 7 and
            // gives 6 characters.
            for (size_t k = 0; k + 1 < valueLength; ++k)
                out += static_cast<wchar_t>(word(at + 2 * k));
            return true;
        }
        // Moves on by the value and not by the block's own length, so the next header read is that
        // of the first child. This flattens the nested blocks into one sequence.
        pos = (at + valueBytes + 3) & ~static_cast<size_t>(3);
        root = false;
    }
    return false;
}
} // namespace

TEST(ResourcesTest, StringTablesPerModule)
{
    HMODULE program = AfxRegisterModule(L"res_test_program");
    HMODULE library = AfxRegisterModule(L"res_test_library");
    EXPECT_EQ(program, AfxRegisterModule(L"RES_TEST_PROGRAM")); // names are case-insensitive
    EXPECT_EQ(library, GetModuleHandle(L"res_test_library"));
    EXPECT_EQ(nullptr, GetModuleHandle(L"res_test_absent"));
    // 42100 is in both tables with different texts, so the result shows which module was asked;
    // 42101 is in one only, for the fallback.
    const ORVA_STRING_ENTRY programStrings[] = {{42100, L"Program text"}, {42101, L"Only in program"}};
    const ORVA_STRING_ENTRY libraryStrings[] = {{42100, L"Library text"}};
    AfxRegisterStringTable(program, programStrings, 2);
    AfxRegisterStringTable(library, libraryStrings, 1);

    wchar_t buf[64];
    EXPECT_EQ(12, LoadString(library, 42100, buf, 64));
    EXPECT_STREQ(L"Library text", buf);
    EXPECT_EQ(0, LoadString(library, 42101, buf, 64)); // a module's own table only
    EXPECT_STREQ(L"", buf);
    // Room for 4 characters holds 3 and the null, and the return value counts only the 3.
    EXPECT_EQ(3, LoadString(program, 42100, buf, 4)); // cut to the buffer
    EXPECT_STREQ(L"Pro", buf);

    {
        CResourceModuleScope scope(library);
        EXPECT_STREQ(L"Library text", AfxLoadStringText(42100));
        EXPECT_STREQ(L"Only in program", AfxLoadStringText(42101)); // falls back to other modules
        {
            // Scopes nest: the inner one takes over the lookup, and its end brings back the
            // library, not the state before both.
            CResourceModuleScope inner(program);
            EXPECT_STREQ(L"Program text", AfxLoadStringText(42100));
        }
        EXPECT_STREQ(L"Library text", AfxLoadStringText(42100));
    }
    EXPECT_EQ(nullptr, AfxLoadStringText(42199));
}

TEST(ResourcesTest, RawAndVersionResources)
{
    HMODULE module = AfxRegisterModule(L"res_test_versioned");
    const BYTE blob[] = {1, 2, 3};
    AfxRegisterResource(module, RT_RCDATA, 7, blob, 3);
    HRSRC r = FindResource(module, MAKEINTRESOURCE(7), RT_RCDATA);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(3u, SizeofResource(module, r));
    EXPECT_EQ(0, std::memcmp(blob, LockResource(LoadResource(module, r)), 3));
    EXPECT_EQ(nullptr, FindResource(module, MAKEINTRESOURCE(8), RT_RCDATA));
    // A resource is found by type and number together, so number 7 under another type is not a
    // match.
    EXPECT_EQ(nullptr, FindResource(module, MAKEINTRESOURCE(7), RT_VERSION));

    const WORD version[4] = {3, 20, 1, 7};
    AfxRegisterVersionInfo(module, version, {{L"CompanyName", L"Maker"}, {L"FileVersion", L"3.20.1"}});
    HRSRC v = FindResource(module, MAKEINTRESOURCE(VS_VERSION_INFO), RT_VERSION);
    ASSERT_NE(nullptr, v);
    DWORD size = SizeofResource(module, v);
    const auto* res = static_cast<const BYTE*>(LockResource(LoadResource(module, v)));
    // The least a root block can take: 6 bytes of header, 32 for the key of 15 characters and its
    // null, and 52 for the fixed information.
    ASSERT_GE(size, 6u + 32u + 52u);
    EXPECT_EQ(size, static_cast<DWORD>(res[0] | (res[1] << 8)));
    EXPECT_EQ(52, res[2] | (res[3] << 8));
    // The fixed information starts after the key "VS_VERSION_INFO" at offset 40 (6 + 32 + 2 padding).
    DWORD signature;
    std::memcpy(&signature, res + 40, 4);
    EXPECT_EQ(VS_FFI_SIGNATURE, signature);
    DWORD ms;
    std::memcpy(&ms, res + 48, 4);
    // The first two parts of the version share one number, the major part in the upper half: 3 and
    // 20 give 0x0003 and 0x0014.
    EXPECT_EQ(0x00030014u, ms);

    std::wstring text;
    ASSERT_TRUE(VersionText(res, size, L"FileVersion", text));
    EXPECT_EQ(L"3.20.1", text);
    ASSERT_TRUE(VersionText(res, size, L"CompanyName", text));
    EXPECT_EQ(L"Maker", text);
    // A name that was not registered makes the walk run to the end of the resource, which checks
    // that it stops there.
    EXPECT_FALSE(VersionText(res, size, L"ProductName", text));
}
