// The GPS side of the logging tests, kept apart from the project's headers (both name the same
// quality codes): fixes handed to the listeners as hint 12, captures read by the test, and a
// receiver on a pseudo-terminal read by the GPS engine.
#pragma once

#include "logging/LogFix.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace logtest
{
// Hands a fix to every listener as hint 12.
void BroadcastFix(const CLogFix& fix);

// The capture's epochs: the GGA lines' fixes as the test reads them from the text.
struct CaptureFix
{
    double lat, lon, alt; // radians, metres
    int quality;          // the GGA quality field
    int sats;
    double hdop;
    std::string time; // hhmmss(.sss)
};
std::vector<CaptureFix> ReadCaptureFixes(const std::string& text);
// The capture cut into epochs (the lines from one GGA up to the next).
std::vector<std::string> CaptureEpochs(const std::string& text);

// A receiver on a pseudo-terminal with the GPS engine reading it and a main window that turns
// every fix into hint 12 (and calls onFix after the first one of each time of day).
class PtyReceiver
{
public:
    explicit PtyReceiver(int port = 7);
    ~PtyReceiver();
    bool Start();
    void Send(const std::string& bytes);
    // Dispatches the test thread's messages for the time given.
    void Pump(int ms);
    // Pumps until pred holds (or the time runs out).
    bool PumpUntil(const std::function<bool()>& pred, int ms);
    int fixes = 0;
    std::function<void()> onFix;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
} // namespace logtest
