// The in-memory JPEG codec: destination and source managers working in 4096-byte steps and the
// error manager shared with the JPEG file reader.
#include "imaging/JpegCodec.h"

#include "core/CFile.h"
#include "core/Thread.h"
#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr std::size_t kStep = 4096;

thread_local int t_nReported = 0;
thread_local char t_szLast[JMSG_LENGTH_MAX] = "";
// Where messages raised on this thread go when it is not the user-interface thread.
thread_local OrvaJpeg::MessageSink t_pSink = nullptr;
thread_local void* t_pSinkContext = nullptr;

bool OnUserInterfaceThread()
{
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->GetMainWnd() != nullptr && app->m_nThreadID == GetCurrentThreadId();
}

void OutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    ++t_nReported;
    std::memcpy(t_szLast, text, sizeof text);
    std::fprintf(stderr, "orvaimaging: JPEG library: %s\n", text);
    // Only the user-interface thread may show a box: a worker must never block on one while the
    // user-interface thread waits for it. A worker hands the text to its sink, which brings it to
    // the user-interface thread.
    if (t_pSink)
        t_pSink(t_pSinkContext, text);
    else if (OnUserInterfaceThread())
        OrvaJpeg::ShowMessage(text);
}

void ErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    auto* manager = reinterpret_cast<OrvaJpeg::ErrorManager*>(cinfo->err);
    std::longjmp(manager->jump, 1);
}

// ---- Memory destination ------------------------------------------------------------------------
struct MemoryDestination
{
    jpeg_destination_mgr pub;
    unsigned char* position;
    std::size_t capacity;
    std::size_t* count;
    JOCTET* buffer;
};

bool CopyOut(j_compress_ptr cinfo, std::size_t n)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (*dest->count + n > dest->capacity)
        return false;
    std::memcpy(dest->position, dest->buffer, n);
    dest->position += n;
    *dest->count += n;
    return true;
}

void InitDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kStep;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (!CopyOut(cinfo, kStep))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kStep;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (!CopyOut(cinfo, kStep - dest->pub.free_in_buffer))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

void AttachMemoryDestination(j_compress_ptr cinfo, unsigned char* output, std::size_t capacity,
                             std::size_t* count)
{
    auto* dest = static_cast<MemoryDestination*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, sizeof(MemoryDestination)));
    dest->pub.init_destination = InitDestination;
    dest->pub.empty_output_buffer = EmptyOutputBuffer;
    dest->pub.term_destination = TermDestination;
    dest->position = output;
    dest->capacity = capacity;
    dest->count = count;
    *count = 0;
    dest->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kStep));
    cinfo->dest = &dest->pub;
}

// ---- Source over memory or a file ----------------------------------------------------------------
struct Source
{
    jpeg_source_mgr pub;
    const unsigned char* data; // memory: the next byte to take
    std::size_t total;
    std::size_t taken;
    CFile* file; // or the file to read
    JOCTET* buffer;
    bool startOfFile;
};

void InitSource(j_decompress_ptr cinfo)
{
    reinterpret_cast<Source*>(cinfo->src)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    std::size_t n = 0;
    if (src->file)
    {
        try
        {
            n = src->file->Read(src->buffer, kStep);
        }
        catch (CFileException* e)
        {
            e->Delete();
            n = 0;
        }
    }
    else
    {
        n = std::min(src->total - src->taken, kStep);
        std::memcpy(src->buffer, src->data, n);
        src->data += n;
        src->taken += n;
    }
    if (n == 0)
    {
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0)
        return;
    std::size_t n = static_cast<std::size_t>(count);
    while (n > src->pub.bytes_in_buffer)
    {
        n -= src->pub.bytes_in_buffer;
        (void)FillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr) {}

Source* PrepareSource(j_decompress_ptr cinfo)
{
    if (cinfo->src == nullptr)
    {
        auto* src = static_cast<Source*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                    JPOOL_PERMANENT, sizeof(Source)));
        src->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kStep));
        cinfo->src = &src->pub;
    }
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->data = nullptr;
    src->total = src->taken = 0;
    src->file = nullptr;
    return src;
}
} // namespace

namespace OrvaJpeg
{
jpeg_error_mgr* Install(ErrorManager& manager)
{
    jpeg_error_mgr* err = jpeg_std_error(&manager.pub);
    err->error_exit = ErrorExit;
    err->output_message = OutputMessage;
    return err;
}

void AttachMemorySource(j_decompress_ptr cinfo, const unsigned char* data, std::size_t size)
{
    Source* src = PrepareSource(cinfo);
    src->data = data;
    src->total = size;
}

void AttachFileSource(j_decompress_ptr cinfo, CFile* file)
{
    PrepareSource(cinfo)->file = file;
}

namespace
{
// The messages of the library go into one box at a time: a decode that fails stops again at
// every row a preview asks for, and paints ask for rows. Messages that come while the box is up
// or waiting are collected (each text once) and said in the box, or in one box after it.
// A text already in the box that is up is not said again after it.
CBoxSource g_boxes;
std::vector<std::wstring> g_waiting, g_showing;

void ShowWaiting()
{
    while (!g_waiting.empty())
    {
        g_showing = std::move(g_waiting);
        g_waiting.clear();
        std::wstring all;
        for (const std::wstring& text : g_showing)
            all += (all.empty() ? L"" : L"\n") + text;
        ::MessageBox(nullptr, all.c_str(), L"JPEG Library Error", MB_OK | MB_ICONERROR);
        g_showing.clear();
    }
}

bool Among(const std::vector<std::wstring>& texts, const std::wstring& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}
} // namespace

void ShowMessage(const char* text)
{
    const std::wstring wide(text, text + std::strlen(text));
    if (!Among(g_waiting, wide) && !Among(g_showing, wide))
        g_waiting.push_back(wide);
    // Inside a paint the box opens once the paint is done.
    if (AfxIsInPaint())
        g_boxes.Post(&ShowWaiting);
    else
        g_boxes.Open(&ShowWaiting);
}

void SetThreadMessageSink(MessageSink sink, void* context)
{
    t_pSink = sink;
    t_pSinkContext = context;
}

MessageSinkScope::MessageSinkScope(MessageSink sink, void* context)
    : m_previous(t_pSink), m_previousContext(t_pSinkContext)
{
    SetThreadMessageSink(sink, context);
}

MessageSinkScope::~MessageSinkScope()
{
    SetThreadMessageSink(m_previous, m_previousContext);
}

int ReportedMessages()
{
    return t_nReported;
}

const char* LastMessage()
{
    return t_szLast;
}
} // namespace OrvaJpeg

// No variable of the compressor changes between setjmp and a jump back to it; GCC cannot see
// that for the arguments kept in registers.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wclobbered"
#endif
extern "C" int JPEGCompressImage(const unsigned char* pixels, int width, int height, int bitsPerPixel,
                                 unsigned char* output, int outputSize, int quality, int /*reserved*/)
{
    if (bitsPerPixel < 8)
        return 0;
    if (pixels == nullptr || output == nullptr || width <= 0 || height <= 0 || outputSize <= 0)
        return -1;
    const int components = bitsPerPixel / 8;
    const int useQuality = quality == 0 ? 70 : quality;
    jpeg_compress_struct cinfo;
    OrvaJpeg::ErrorManager err;
    std::size_t count = 0;
    volatile int result = 0;
    cinfo.err = OrvaJpeg::Install(err);
    if (setjmp(err.jump))
    {
        jpeg_destroy_compress(&cinfo);
        return -1;
    }
    jpeg_create_compress(&cinfo);
    AttachMemoryDestination(&cinfo, output, static_cast<std::size_t>(outputSize), &count);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, useQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    for (int r = 0; r < height; ++r)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + static_cast<std::size_t>(r) * stride);
        if (jpeg_write_scanlines(&cinfo, &row, 1) != 1)
        {
            result = -1;
            break;
        }
    }
    if (result == 0)
        jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return result == 0 ? static_cast<int>(count) : -1;
}

#pragma GCC diagnostic pop

namespace
{
// One decompressor per thread, reused from stream to stream: tiles are small, and making and
// destroying the library's memory pools for each of them would cost as much as decoding it.
struct Expander
{
    jpeg_decompress_struct cinfo{};
    OrvaJpeg::ErrorManager err{};
    bool made = false;
    ~Expander()
    {
        if (made)
            jpeg_destroy_decompress(&cinfo);
    }
};
thread_local Expander t_expander;
} // namespace

extern "C" int JPEGExpandImage(const unsigned char* stream, int streamSize, int width, int height,
                               int bitsPerPixel, unsigned char* pixels, int /*pixelSize*/)
{
    if (pixels == nullptr || streamSize < 0 || width <= 0 || height <= 0 || bitsPerPixel < 8)
        return -1;
    Expander& x = t_expander;
    jpeg_decompress_struct& cinfo = x.cinfo;
    if (!x.made)
    {
        cinfo.err = OrvaJpeg::Install(x.err);
        jpeg_create_decompress(&cinfo);
        x.made = true;
    }
    volatile int result = 0;
    if (setjmp(x.err.jump))
    {
        jpeg_abort_decompress(&cinfo);
        return -1;
    }
    OrvaJpeg::AttachMemorySource(&cinfo, stream, stream ? static_cast<std::size_t>(streamSize) : 0);
    jpeg_read_header(&cinfo, TRUE);
    const int components = bitsPerPixel / 8;
    // The stream must be exactly what the caller's buffer was made for.
    if (cinfo.image_width != static_cast<JDIMENSION>(width) ||
        cinfo.image_height != static_cast<JDIMENSION>(height) || cinfo.num_components != components ||
        (components != 1 && components != 3))
    {
        std::fprintf(stderr, "orvaimaging: JPEG stream of %ux%u x%d refused for %dx%d x%d\n",
                     cinfo.image_width, cinfo.image_height, cinfo.num_components, width, height, components);
        jpeg_abort_decompress(&cinfo);
        return -1;
    }
    cinfo.out_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != components)
        result = -1;
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    // Rows straight into the caller's buffer, as many per call as the decoder gives at once.
    JSAMPROW rows[16];
    while (result == 0 && cinfo.output_scanline < cinfo.output_height)
    {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION n = std::min<JDIMENSION>(16, cinfo.output_height - first);
        for (JDIMENSION k = 0; k < n; ++k)
            rows[k] = pixels + static_cast<std::size_t>(first + k) * stride;
        if (jpeg_read_scanlines(&cinfo, rows, n) == 0)
            result = -1;
    }
    if (result == 0)
        jpeg_finish_decompress(&cinfo);
    else
        jpeg_abort_decompress(&cinfo);
    return result;
}
