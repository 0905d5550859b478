// Bad input through the engine's framing and dispatch: random bytes, overlong lines, frames with
// lying lengths. Nothing may crash or hang, the framing buffer stays within its bound, and
// sentences after the bad input are read again.
#include "GpsTestUtil.h"

#include "gps/CGPSEngine.h"

#include <random>

using namespace gpstest;

namespace
{
class BadInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSharedRecords();
        m_Engine.SetReceiver(m_Engine.FindReceiver(L"Other"));
        m_Engine.m_bAttachRawData = true;
        m_Engine.GetReceiver()->SetupReceiver(0, 0, 0, L"", true);
        m_Engine.GetReceiver()->Initialize();
    }
    // Feeds bytes in reads of at most `read` bytes; returns the largest buffer seen.
    int Feed(const std::string& bytes, std::size_t read)
    {
        int largest = 0;
        CBinBuffer batch;
        for (std::size_t off = 0; off < bytes.size(); off += read)
        {
            const std::size_t n = std::min(read, bytes.size() - off);
            batch.Set(reinterpret_cast<const BYTE*>(bytes.data() + off), static_cast<int>(n), 0);
            m_Engine.UpdateGPSBuffer(batch);
            largest = std::max(largest, m_Engine.m_Buffer.GetLength());
        }
        return largest;
    }
    // True when good sentences after the bad input are posted as fixes again. A frame that
    // announces more bytes than ever come holds the bytes behind it until the bound discards it,
    // so a bound's worth of sentences is sent.
    bool RecoversWithAGoodSentence()
    {
        const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
        std::string good = "\r\n";
        while (good.size() < 2 * CGPSEngine::BUFFER_LIMIT)
            good += gga;
        const std::size_t before = m_Main.m_Fixes.size();
        Feed(good, 1000);
        m_Main.Pump();
        const std::size_t mid = m_Main.m_Fixes.size();
        Feed(gga, 1000);
        m_Main.Pump();
        return mid > before && m_Main.m_Fixes.size() == mid + 1 && m_Main.m_Fixes.back().m_nQuality == 1;
    }

    TempDeviceRoot m_Root;
    MainWindow m_Main;
    CGPSEngine m_Engine;
};
} // namespace

TEST_F(BadInputTest, RandomBytes)
{
    std::mt19937 rng(4711);
    std::string bytes(2 << 20, '\0');
    const char alphabet[] = "$#,*\r\n0123456789.ABCDEFGPNSEWMKT\xAA\x44\x12";
    for (char& c : bytes)
        c = (rng() % 4) ? alphabet[rng() % (sizeof(alphabet) - 1)] : static_cast<char>(rng());
    EXPECT_LT(Feed(bytes, 16393), CGPSEngine::BUFFER_LIMIT);
    EXPECT_TRUE(RecoversWithAGoodSentence());
}

TEST_F(BadInputTest, TenMegabyteLineWithoutALineEnd)
{
    std::string line = "$GPGGA,";
    line.resize(10 << 20, '7');
    EXPECT_LT(Feed(line, 16393), CGPSEngine::BUFFER_LIMIT);
    EXPECT_GE(m_Engine.m_nOverflows, 1);
    EXPECT_TRUE(RecoversWithAGoodSentence());
}

TEST_F(BadInputTest, FramesWithLyingLengths)
{
    // An OEM header that announces 65535 bytes, then sentences: the frame waits for its bytes
    // until the bound discards it, after which sentences are read again.
    std::string oem = "\xAA\x44\x12\xFF";
    oem += std::string(4, '\0') + "\xFF\xFF" + std::string(18, '\0');
    std::string stream = oem;
    for (int i = 0; i < 400; ++i)
        stream += "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n";
    EXPECT_LT(Feed(stream, 4096), CGPSEngine::BUFFER_LIMIT);
    EXPECT_EQ(m_Engine.m_nOverflows, 1);
    EXPECT_TRUE(RecoversWithAGoodSentence());

    // "$PASHR" binary messages and "$BIN" blocks shorter than they claim, and truncated and
    // overlong sentences, are taken without reading past their bytes.
    const std::string mixed = std::string("$PASHR,MBN,\x01\x00\x05", 14) + "\r\n" + "$BIN_\x00\xFF\xFF\r\n" +
                              "$PASHR,PBN,abc\r\n" + "$GPGSV,3,1,12,01,40*00\r\n" + "$GPGGA,1,2,3\r\n" +
                              "$P" + std::string(500, 'x') + ",a,b\r\n";
    for (int i = 0; i < 20; ++i)
        Feed(mixed, 1 + i);
    EXPECT_TRUE(RecoversWithAGoodSentence());
}

TEST_F(BadInputTest, OverlongLineInAnEmulationLog)
{
    std::string log = "$GPGGA,";
    log.resize(10 << 20, '1');
    log += "\r\n$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    m_Engine.m_bEmulate = true;
    m_Engine.m_EmulationFile = m_Root.Put("long.log", log).c_str();
    m_Engine.m_nEmulationLineMs = 0;
    ASSERT_TRUE(m_Engine.Start());
    // Reading and framing ten megabytes takes a while on a busy machine: the point is that the
    // fix after the overlong line arrives, not how soon.
    EXPECT_TRUE(m_Main.PumpUntil([&] { return !m_Main.m_Fixes.empty(); }, 120000));
    m_Engine.Stop();
    EXPECT_GE(m_Engine.m_nOverflows, 1);
}
