// What a receiver hands the program, for tests that include project headers (the GPS classes
// name the signal codes as the project records do, so they are made in a file of their own).
#pragma once

#include <cstdint>

class CWnd;

// Sends the main frame a receiver's proprietary sentence, as the GPS engine passes one on.
void SendProprietarySentence(CWnd* frame, const char* sentence, std::int32_t time);
// Sends the main frame a receiver's position fix (quality 1) with its GPS time.
void SendFix(CWnd* frame, double lat, double lon, std::int32_t time);
