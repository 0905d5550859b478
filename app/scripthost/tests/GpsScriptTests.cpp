// The GPS receiver functions against a receiver on a pseudo-terminal: text sent to the port,
// the captured text read back and cleared, and the stored track.
#include "ScriptRunUtil.h"

#include "scripthost/ProjectScriptServices.h"

#include "gps/PlainReceivers.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>

using namespace datatest;

namespace
{
// A pseudo-terminal as port COM7 of the GPS library.
class CPty
{
public:
    CPty()
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
        {
            termios t{};
            tcgetattr(m_slave, &t);
            cfmakeraw(&t);
            tcsetattr(m_slave, TCSANOW, &t);
            setenv("ORVA_COM7", name, 1);
        }
    }
    ~CPty()
    {
        close(m_master);
        close(m_slave);
        unsetenv("ORVA_COM7");
    }
    std::string ReadFor(int ms)
    {
        std::string got;
        fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
        for (int i = 0; i < ms; ++i)
        {
            char buf[256];
            const ssize_t n = ::read(m_master, buf, sizeof(buf));
            if (n > 0)
                got.append(buf, static_cast<std::size_t>(n));
            else if (!got.empty())
                break;
            else
                usleep(1000);
        }
        return got;
    }
    void Write(const std::string& bytes)
    {
        EXPECT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    int m_master = -1;
    int m_slave = -1;
};

// The devices double: the current receiver on the pty; its text buffer takes what the port
// received, as the capture of the program does.
class CPtyGps : public IScriptGps
{
public:
    CPtyGps() : m_pPrevious(&ScriptGps()) { SetScriptGps(this); }
    ~CPtyGps() override { SetScriptGps(m_pPrevious); }
    bool Send(const CString& text) override
    {
        m_Receiver.Send(text);
        return true;
    }
    CString GetReceiverText() override
    {
        CString got;
        const bool stop = false;
        if (CGPSReceiver::m_Port.ReadAvailable(got, stop))
            m_Buffer += got;
        return m_Buffer;
    }
    void ClearReceiverText() override { m_Buffer.Empty(); }
    void GetTrack(std::vector<CPoint2D>& points) override { points = m_Track; }
    IScriptGps* m_pPrevious;
    COtherGps m_Receiver;
    CString m_Buffer;
    std::vector<CPoint2D> m_Track;
};

TEST(GpsScripts, ReceiverTextThroughAPtyAndTheTrack)
{
    datatest::Root();
    CPty pty;
    ASSERT_GE(pty.m_master, 0);
    CPtyGps gps;
    gps.m_Receiver.SetupReceiver(7, 0, 0, L"", false);
    gps.m_Receiver.m_nBaudRate = 9600;
    ASSERT_TRUE(gps.m_Receiver.OpenPort());

    // The receiver's send adds the line end.
    EXPECT_EQ(Eval("orva_gpssend(\"$PTEST,1*00\")"), "u");
    EXPECT_EQ(pty.ReadFor(2000), "$PTEST,1*00\r\n");
    EXPECT_EQ(Eval("orva_gpssend()"), "r:-1");
    pty.Write("$PREPLY,OK\r\n");
    EXPECT_EQ(Eval("orva_gpsget()"), "s:$PREPLY,OK\r\n");
    EXPECT_EQ(Eval("orva_gpsclear()"), "u");
    EXPECT_EQ(gps.m_Buffer, CString());
    CGPSReceiver::m_Port.Close();

    EXPECT_EQ(Eval("orva_getgpstrack()"), "u");
    gps.m_Track = {{1, 2}, {3, 4}, {5.5, 6}};
    EXPECT_EQ(Eval("orva_getgpstrack()"), "r:1,r:2,r:3,r:4,r:5.5,r:6");
}
} // namespace
