// The in-memory JPEG codec on libjpeg, exported for outside hosts, and the pieces of it that the
// JPEG file reader shares: the error manager and the 4096-byte source manager.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

class CFile;

// Compresses width x height pixels (bits per pixel 8 or 24: grey or red-green-blue) into output.
// The number of bytes written; 0 when bits per pixel is below 8; -1 on failure, also when the
// stream would not fit in outputSize bytes. A quality of 0 stands for 70. reserved is not read.
extern "C" int JPEGCompressImage(const unsigned char* pixels, int width, int height, int bitsPerPixel,
                                 unsigned char* output, int outputSize, int quality, int reserved);
// Expands a JPEG stream into height rows of width x bitsPerPixel/8 bytes. 0 on success, -1 on
// failure: also when the stream's width, height or number of components differ from the ones given,
// so a stream of other dimensions never writes past the caller's buffer. pixelSize is not read.
extern "C" int JPEGExpandImage(const unsigned char* stream, int streamSize, int width, int height,
                               int bitsPerPixel, unsigned char* pixels, int pixelSize);

namespace OrvaJpeg
{
// libjpeg's standard error manager with the library's texts; a message goes to the log and to the
// calling thread's message sink when it has one, else, when the calling thread is the program's
// user-interface thread with a main window, into a box captioned "JPEG Library Error". A fatal
// error jumps back to the set-up point.
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
jpeg_error_mgr* Install(ErrorManager& manager);

// Source manager reading 4096 bytes at a time, either from memory or from an open platform file.
// At the end of the data it raises libjpeg's "Premature end of JPEG file" warning and feeds an
// end-of-image marker; with no data at all it is the fatal "Empty input file".
void AttachMemorySource(j_decompress_ptr cinfo, const unsigned char* data, std::size_t size);
void AttachFileSource(j_decompress_ptr cinfo, CFile* file);

// Shows a message of the JPEG library to the user: a box over the active window captioned
// "JPEG Library Error", with the error icon. For the user-interface thread.
void ShowMessage(const char* text);

// A worker that decodes images for the user (the raster thread) gives its thread a sink: the
// messages raised on it are handed to the sink (with the context given), which brings them to the
// user-interface thread. Null removes it; a worker without a sink only logs its messages.
using MessageSink = void (*)(void* context, const char* text);
void SetThreadMessageSink(MessageSink sink, void* context);

// For as long as it lives, the messages raised on the calling thread go to this sink, on the
// user-interface thread too (a window that decodes for itself says its image's errors its own
// way); the sink set before comes back after it.
class MessageSinkScope
{
public:
    MessageSinkScope(MessageSink sink, void* context);
    ~MessageSinkScope();
    MessageSinkScope(const MessageSinkScope&) = delete;
    MessageSinkScope& operator=(const MessageSinkScope&) = delete;

private:
    MessageSink m_previous;
    void* m_previousContext;
};

// Messages the codec reported on the calling thread since it started (warnings counted once per
// decompressor as libjpeg's trace level decides), and the last one's text; for diagnostics.
int ReportedMessages();
const char* LastMessage();
} // namespace OrvaJpeg
