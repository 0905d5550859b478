// The embedded NMEA store: proprietary sentences of real receiver captures go in as the receiver
// library passes them on; the stored body and the fields equal what `cut -d,` gives on the same
// lines; checksums; the data-age rules by a controlled clock.
#include "TestPaths.h"
#include "attributes/CEmbeddedNmeaStore.h"

#include "project/CAttributeDef.h"
#include "project/CFeatureType.h"
#include "project/CUdfFeatureRecord.h"
#include "project/ProjectApp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::string Cut(const std::string& path, const std::string& prefix, int field)
{
    // The last line of the capture that starts with the prefix, field n (1-based) by cut.
    const std::string cmd = "grep -a '^" + prefix + "' '" + path +
                            "' | tr -d '\\r' | tail -n 1 | cut -d, -f" + std::to_string(field);
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r"))
    {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

std::string WithoutChecksum(std::string s)
{
    const auto star = s.rfind('*');
    if (star != std::string::npos && star + 3 == s.size())
        s.resize(star);
    return s;
}

// Feeds a capture as the receiver library passes proprietary sentences on: lines starting with
// "$P" of 10 to 82 characters, their first 79 characters.
int Play(CEmbeddedNmeaStore& store, const std::string& path, uint32_t time)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int added = 0;
    while (std::getline(in, line))
    {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.rfind("$P", 0) != 0 || line.size() < 10 || line.size() > 82)
            continue;
        if (store.AddSentence(CString(line.substr(0, 79).c_str()), time))
            ++added;
    }
    return added;
}

std::string Narrow(const CString& s)
{
    std::string out;
    for (wchar_t c : s.Str())
        out.push_back(static_cast<char>(c));
    return out;
}
} // namespace

TEST(EmbeddedNmea, CapturesGiveTheFieldsCutGives)
{
    const std::filesystem::path dir = std::filesystem::path(ORVA_SHARED_TESTDATA) / "nmea";
    if (!std::filesystem::exists(dir))
        GTEST_SKIP() << "no receiver captures at " << dir;
    struct Capture
    {
        const char* file;
        const char* mnemonic;
        int fields;
        bool passed; // the receiver library passes sentences of at most 82 characters on
    };
    const Capture captures[] = {{"garmin15x.log", "GRM", 7, true},
                                {"skytraq-dgps.log", "STI", 16, false},
                                {"isync.log", "TNT", 9, true}};
    for (const Capture& c : captures)
    {
        const std::string path = (dir / c.file).string();
        CEmbeddedNmeaStore store;
        EXPECT_EQ(Play(store, path, 100) > 0, c.passed) << c.file;
        const std::string prefix = std::string("\\$P") + c.mnemonic;
        if (!c.passed)
        {
            // Longer sentences never reach the store; given whole, the store keeps them too.
            EXPECT_EQ(store.FindEntry(CString(c.mnemonic)), nullptr);
            std::string whole;
            for (int n = 1; n <= c.fields; ++n)
                whole += (n > 1 ? "," : "") + Cut(path, prefix, n);
            ASSERT_TRUE(store.AddSentence(CString(whole.c_str()), 100)) << whole;
        }
        const CEmbeddedNmeaEntry* e = store.FindEntry(CString(c.mnemonic));
        ASSERT_NE(e, nullptr) << c.file;
        // The sentence stored last under the mnemonic.
        std::string head = Cut(path, prefix, 1);
        ASSERT_FALSE(head.empty()) << c.file;
        const std::string sentenceStart = head.substr(5); // rest of the first field after $Paaa
        for (int n = 1; n < c.fields; ++n)
        {
            const std::string want = WithoutChecksum(Cut(path, prefix, n + 1));
            EXPECT_EQ(Narrow(CEmbeddedNmeaStore::GetFieldText(e->m_strBody, L",", n)), want)
                << c.file << " field " << n;
        }
        EXPECT_EQ(Narrow(CEmbeddedNmeaStore::GetFieldText(e->m_strBody, L",", 0)), sentenceStart) << c.file;
        EXPECT_EQ(e->m_strBody.Find(L'*'), -1) << "the checksum is not part of the last field: " << c.file;
    }
}

TEST(EmbeddedNmea, ExampleFieldsChecksumsAndGarbage)
{
    CEmbeddedNmeaStore store;
    ASSERT_TRUE(store.AddSentence(L"$Paaa,1234,567,89,Text", 5));
    const CEmbeddedNmeaEntry* e = store.FindEntry(L"aaa");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_strBody, CString(L",1234,567,89,Text"));
    EXPECT_EQ(CEmbeddedNmeaStore::GetFieldText(e->m_strBody, L",", 1), CString(L"1234"));
    EXPECT_EQ(CEmbeddedNmeaStore::GetFieldNumber(e->m_strBody, L",", 1), 1234.0);
    EXPECT_EQ(CEmbeddedNmeaStore::GetFieldText(e->m_strBody, L",", 3), CString(L"89"));
    EXPECT_EQ(CEmbeddedNmeaStore::GetFieldText(e->m_strBody, L",", 4), CString(L"Text"));
    EXPECT_EQ(CEmbeddedNmeaStore::GetFieldNumber(e->m_strBody, L",", 4), 0.0);
    EXPECT_EQ(CEmbeddedNmeaStore::GetFieldText(e->m_strBody, L",", 5), CString());
    EXPECT_EQ(CEmbeddedNmeaStore::GetFieldText(e->m_strBody, L",", 0), CString());
    EXPECT_EQ(CEmbeddedNmeaStore::GetFieldText(e->m_strBody, L",", -1), CString());
    EXPECT_EQ(CEmbeddedNmeaStore::GetFieldText(e->m_strBody, L"", 1), CString());
    EXPECT_EQ(CEmbeddedNmeaStore::GetFieldNumber(L",12.5*4F", L",", 1), 12.5);

    // A checksum that fits is removed; a wrong one is refused and the old sentence stays.
    EXPECT_TRUE(store.AddSentence(L"$PGRME,7.6,M,41.7,M,42.4,M*2F\r\n", 6));
    EXPECT_EQ(store.FindEntry(L"GRM")->m_strBody, CString(L"E,7.6,M,41.7,M,42.4,M"));
    EXPECT_FALSE(store.AddSentence(L"$PGRME,9.9,M,41.7,M,42.4,M*2F", 7));
    EXPECT_EQ(store.FindEntry(L"GRM")->m_nTime, 6u);
    EXPECT_FALSE(store.AddSentence(L"$PGRME,9.9*ZZ", 7));
    // A newer sentence replaces the body in place: one entry per mnemonic.
    EXPECT_TRUE(store.AddSentence(L"$Paaa,1", 8));
    EXPECT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.FindEntry(L"aaa")->m_strBody, CString(L",1"));
    // Too short for a mnemonic or a body.
    for (const wchar_t* bad : {L"", L"$P", L"$Pab", L"$Pabc", L"\x01\x02\x03\x04\x05"})
        EXPECT_FALSE(store.AddSentence(bad, 9)) << static_cast<int>(wcslen(bad));
}

TEST(EmbeddedNmea, DataAgeRulesByAControlledClock)
{
    CEmbeddedNmeaStore store;
    uint32_t now = 1000;
    store.m_Clock = [&now] { return now; };
    CAttributeDef def;
    def.m_strName = L"Depth";
    def.m_bNmeaEnabled = 1;
    def.m_strNmeaMnemonic = L"DPT";
    def.m_nNmeaSeconds = 5;
    def.m_nNmeaHandling = 0;
    EXPECT_FALSE(store.IsAttributeDataCurrent(&def, 0, false)) << "no sentence yet";
    ASSERT_TRUE(store.AddSentence(L"$PDPT,12.5,M", 995));
    EXPECT_TRUE(store.IsAttributeDataCurrent(&def, 0, false));
    def.m_nNmeaHandling = 2; // at most 5 seconds old
    EXPECT_TRUE(store.IsAttributeDataCurrent(&def, 0, false));
    now = 1001;
    EXPECT_FALSE(store.IsAttributeDataCurrent(&def, 0, false));
    def.m_nNmeaHandling = 1; // newer than the reference time
    EXPECT_TRUE(store.IsAttributeDataCurrent(&def, 994, false));
    EXPECT_FALSE(store.IsAttributeDataCurrent(&def, 995, false));
    EXPECT_FALSE(store.IsAttributeDataCurrent(&def, 994, true))
        << "interval logging treats it as the age rule";
    now = 1000;
    EXPECT_TRUE(store.IsAttributeDataCurrent(&def, 999, true));
    def.m_bNmeaEnabled = 0;
    EXPECT_TRUE(store.IsAttributeDataCurrent(&def, 2000, false)) << "disabled: always satisfied";
}

TEST(EmbeddedNmea, FillsOnlyTheEmbeddedAttributesOfALoggedFeature)
{
    auto* type = new CFeatureType;
    type->m_strName = L"Buoy";
    auto* plain = new CAttributeDef;
    plain->m_strName = L"Note";
    auto* depth = new CAttributeDef;
    depth->m_strName = L"Depth";
    depth->m_nKind = ATTR_KIND_NUMBER;
    depth->m_bNmeaEnabled = 1;
    depth->m_strNmeaMnemonic = L"DPT";
    depth->m_strNmeaDelimiter = L",";
    depth->m_nNmeaField = 1;
    type->AddAttribute(plain);
    type->AddAttribute(depth);
    GetProjectApp().m_Features.SetAt(type->m_strName, type);
    CUdfFeatureRecord feature;
    feature.m_strName = L"Buoy";
    for (const wchar_t* n : {L"Note", L"Depth"})
    {
        auto* r = new CUdfAttributeRecord;
        r->m_strName = n;
        r->m_nValueKind = n[0] == L'N' ? 1 : 2;
        r->m_strValue = L"kept";
        feature.m_Attributes.AddTail(r);
    }
    CEmbeddedNmeaStore store;
    EXPECT_FALSE(store.FillFeatureValues(&feature)) << "no sentence stored";
    ASSERT_TRUE(store.AddSentence(L"$PDPT,12.5,M", 1));
    EXPECT_TRUE(store.FillFeatureValues(&feature));
    EXPECT_EQ(feature.FindAttribute(L"Depth")->m_dValue, 12.5);
    EXPECT_EQ(feature.FindAttribute(L"Note")->m_strValue, CString(L"kept"));
    EXPECT_TRUE(store.AreLoggedFeatureDataCurrent(&feature, 0, false));
    GetProjectApp().m_Features.RemoveKey(type->m_strName);
    delete type;
}
