// The view calls on OpenJPEG.
#include "ecw/NCSEcw.h"

#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Serves windows of JPEG 2000 images line by line, with OpenJPEG doing the decoding. Opening needs
// an outstanding NCSecwInit; it reads the header and the georeferencing boxes but no pixels.
// Setting a window validates it and rewinds the line counter, and the first line read decodes the
// window into memory, from which each line is then sampled. All of this state lives in the view,
// and the info, band list and box pointers handed to callers point into it, so they end when the
// view is closed.
struct NCSFileView
{
    std::string path;
    OPJ_CODEC_FORMAT format = OPJ_CODEC_JP2;
    std::uint32_t x0 = 0, y0 = 0; // the image's origin on the reference grid
    std::uint32_t levels = 1;     // resolution levels of the codestream
    NCSFileViewFileInfo info{};
    NCSFileViewSetInfo set{};
    // Holds a copy of the caller's list, so that set.pBandList does not depend on the caller's
    // array.
    std::vector<std::uint32_t> bandList;
    // The window decoded at a reduced resolution, blue-green-red, and the next line of the view.
    std::vector<std::uint8_t> window;
    // The size OpenJPEG delivered for the reduced window, which is often not the output size; line
    // reads scale between the two.
    std::uint32_t windowColumns = 0, windowRows = 0;
    bool decoded = false;
    std::uint32_t nextLine = 0;
    // The georeferencing boxes (NCScbmGetViewGeoBoxes).
    std::vector<std::uint8_t> geoTiff;
    std::string gml;
};

namespace
{
// Checked when a view is opened and nowhere else, so views that are already open keep working
// after the count falls to 0.
std::atomic<int> g_nInit{0};

// Swallows OpenJPEG's messages; failures reach the caller through return values instead.
void Quiet(const char*, void*) {}

// Expects ext in lower case and without the dot, so "A.ECW" matches "ecw". The cast to unsigned
// char is needed because tolower is undefined for negative char values.
bool HasExtension(const std::string& path, const char* ext)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string e = path.substr(dot + 1);
    for (char& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e == ext;
}

// The codec by the file's first bytes: a JP2 signature box or a bare codestream.
bool DetectFormat(const std::string& path, OPJ_CODEC_FORMAT& format)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char head[12] = {0};
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const unsigned char kJp2[12] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    // The signature needs all 12 bytes, so a shorter file can match only the four-byte codestream
    // test below.
    if (n == 12 && std::memcmp(head, kJp2, 12) == 0)
    {
        format = OPJ_CODEC_JP2;
        return true;
    }
    if (n >= 4 && head[0] == 0xFF && head[1] == 0x4F && head[2] == 0xFF && head[3] == 0x51)
    {
        format = OPJ_CODEC_J2K;
        return true;
    }
    return false;
}

// The georeferencing boxes of a JP2 file. Every length is checked against what the file and the
// enclosing box really hold; the walk gives up quietly on a box it cannot follow.
constexpr std::uint64_t kMaxGeoBox = 16u << 20; // a GeoTIFF or GML document larger than this is none
const std::uint8_t kGeoJp2Uuid[16] = {0xB1, 0x4B, 0xF8, 0xBD, 0x08, 0x3D, 0x4B, 0x43,
                                      0xA5, 0xAE, 0x8C, 0xD7, 0xD5, 0xA6, 0xCE, 0x03};

// Borrows the open file; ReadGeoBoxes opens and closes it.
class CBoxReader
{
public:
    explicit CBoxReader(std::FILE* f) : m_f(f) {}
    // Seeks to an absolute position each time, so calls may come in any order. A short read counts
    // as failure.
    bool Read(std::uint64_t at, void* buffer, std::uint64_t size)
    {
        return fseeko(m_f, static_cast<off_t>(at), SEEK_SET) == 0 &&
               std::fread(buffer, 1, static_cast<std::size_t>(size), m_f) == size;
    }
    // The box at `at` within [at, end): its type, and where its content starts and ends.
    bool Box(std::uint64_t at, std::uint64_t end, std::uint32_t& type, std::uint64_t& content,
             std::uint64_t& next)
    {
        std::uint8_t h[16];
        if (at + 8 > end || !Read(at, h, 8))
            return false;
        std::uint64_t length = (std::uint64_t(h[0]) << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
        type = (std::uint32_t(h[4]) << 24) | (h[5] << 16) | (h[6] << 8) | h[7];
        content = at + 8;
        // A length field of 1 means that the real length follows as a 64-bit number, which makes
        // the header 16 bytes long instead of 8.
        if (length == 1)
        {
            if (at + 16 > end || !Read(at + 8, h + 8, 8))
                return false;
            length = 0;
            for (int i = 8; i < 16; ++i)
                length = (length << 8) | h[i];
            content = at + 16;
        }
        else if (length == 0)
            length = end - at; // the last box runs to the end
        // A box must cover its own header and stay inside its parent. A length of 4, for instance,
        // would put next inside the header just read. Comparing with end - at avoids the overflow
        // that at + length could have with a huge 64-bit length.
        if (length < content - at || length > end - at)
            return false;
        next = at + length;
        return true;
    }

private:
    std::FILE* m_f;
};

// Packs four characters in the byte order Box uses for its type, so "asoc" becomes 0x61736F63. The
// array size of 5 admits only four characters plus the terminator.
constexpr std::uint32_t BoxType(const char (&t)[5])
{
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint8_t(t[3]);
}

// Looks through the boxes in [from, end) and in every association box below them for the GML
// document of a rectified grid.
void FindGml(CBoxReader& r, std::uint64_t from, std::uint64_t end, int depth, std::string& gml)
{
    std::uint32_t type;
    std::uint64_t content, next;
    // Stops at the first match. The depth limit bounds the recursion on deeply nested boxes:
    // ReadGeoBoxes starts at 1, so levels 1 to 7 are searched.
    for (std::uint64_t at = from; gml.empty() && depth < 8 && r.Box(at, end, type, content, next); at = next)
    {
        if (type == BoxType("asoc"))
            FindGml(r, content, next, depth + 1, gml);
        else if (type == BoxType("xml ") && next - content <= kMaxGeoBox)
        {
            std::string text(static_cast<std::size_t>(next - content), '\0');
            // Any XML box may turn up here, so the text is kept only if it mentions the grid;
            // otherwise the walk goes on.
            if (r.Read(content, text.data(), text.size()) && text.find("RectifiedGrid") != std::string::npos)
                gml = std::move(text);
        }
    }
}

// Returns no status: a file without usable boxes still opens, with geoTiff and gml left empty. A
// bare codestream has no boxes to walk.
void ReadGeoBoxes(NCSFileView& view)
{
    if (view.format != OPJ_CODEC_JP2)
        return;
    std::FILE* f = std::fopen(view.path.c_str(), "rb");
    if (!f)
        return;
    std::uint64_t size = 0;
    if (fseeko(f, 0, SEEK_END) == 0)
        size = static_cast<std::uint64_t>(ftello(f));
    CBoxReader r(f);
    std::uint32_t type;
    std::uint64_t content, next;
    for (std::uint64_t at = 0; r.Box(at, size, type, content, next); at = next)
    {
        // The content must be longer than the 16-byte UUID, so at least one byte of data remains
        // and the subtraction below cannot wrap. The size limit is tested before memory is
        // allocated.
        if (type == BoxType("uuid") && view.geoTiff.empty() && next - content > 16 &&
            next - content <= kMaxGeoBox)
        {
            std::uint8_t uuid[16];
            if (r.Read(content, uuid, 16) && std::memcmp(uuid, kGeoJp2Uuid, 16) == 0)
            {
                view.geoTiff.resize(static_cast<std::size_t>(next - content - 16));
                // After a failed read the buffer is emptied, so that callers see a lacking box and
                // not partly filled data.
                if (!r.Read(content + 16, view.geoTiff.data(), view.geoTiff.size()))
                    view.geoTiff.clear();
            }
        }
        else if (type == BoxType("asoc") && view.gml.empty())
            FindGml(r, content, next, 1, view.gml);
    }
    std::fclose(f);
}

// Owns the OpenJPEG objects for one pass over the file. Start may fail at any step, so the
// destructor releases only what was created. Opening a view and decoding a window each use a fresh
// one.
struct Decoder
{
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
    ~Decoder()
    {
        if (image)
            opj_image_destroy(image);
        if (codec)
            opj_destroy_codec(codec);
        if (stream)
            opj_stream_destroy(stream);
    }
    // Reads the header only. The handlers are installed before the header is read, so that its
    // messages are silenced too.
    bool Start(const NCSFileView& view)
    {
        stream = opj_stream_create_default_file_stream(view.path.c_str(), OPJ_TRUE);
        if (!stream)
            return false;
        codec = opj_create_decompress(view.format);
        if (!codec)
            return false;
        opj_set_info_handler(codec, Quiet, nullptr);
        opj_set_warning_handler(codec, Quiet, nullptr);
        opj_set_error_handler(codec, Quiet, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        return opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) && image;
    }
};

// Signed samples are first moved up by half their range, so an 8-bit -128 becomes 0. Other depths
// are then shifted to 8 bits: 4095 in 12 bits gives 255, and 15 in 4 bits gives 240.
std::uint8_t To8Bit(const opj_image_comp_t& c, OPJ_INT32 v)
{
    if (c.sgnd)
        v += 1 << (c.prec - 1);
    if (c.prec > 8)
        v >>= (c.prec - 8);
    else if (c.prec < 8)
        v <<= (8 - c.prec);
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Decodes the view's window at the coarsest level that keeps at least the output size.
NCSError DecodeWindow(NCSFileView& view)
{
    Decoder d;
    if (!d.Start(view))
        return NCS_FILE_INVALID;
    const NCSFileViewSetInfo& s = view.set;
    // The window's last column and row are inclusive, hence the + 1.
    const std::uint32_t ww = s.nBottomX - s.nTopX + 1, wh = s.nRightY - s.nLeftY + 1;
    std::uint32_t reduce = 0;
    // Each step halves the window. With 4000 columns and rows, an output of 1000 by 1000 and 6
    // levels, 2000 and 1000 are still enough but 500 is not, so reduce ends at 2. It stays below
    // the number of levels in the file.
    while (reduce + 1 < view.levels && (ww >> (reduce + 1)) >= s.nSizeX && (wh >> (reduce + 1)) >= s.nSizeY &&
           (ww >> (reduce + 1)) > 0 && (wh >> (reduce + 1)) > 0)
        ++reduce;
    if (!opj_set_decoded_resolution_factor(d.codec, reduce))
        return NCS_DECODE_FAILED;
    // The area is given on the full-resolution reference grid whatever the reduction, so the image
    // origin is added. Its end is exclusive: columns 0 to 9 with an origin of 100 become 100 to
    // 110.
    if (!opj_set_decode_area(d.codec, d.image, static_cast<OPJ_INT32>(view.x0 + s.nTopX),
                             static_cast<OPJ_INT32>(view.y0 + s.nLeftY),
                             static_cast<OPJ_INT32>(view.x0 + s.nBottomX + 1),
                             static_cast<OPJ_INT32>(view.y0 + s.nRightY + 1)))
        return NCS_DECODE_FAILED;
    if (!opj_decode(d.codec, d.stream, d.image) || !opj_end_decompress(d.codec, d.stream))
        return NCS_DECODE_FAILED;
    const opj_image_t& img = *d.image;
    if (img.numcomps < 1 || !img.comps[0].data)
        return NCS_DECODE_FAILED;
    const std::uint32_t cw = img.comps[0].w, ch = img.comps[0].h;
    if (cw == 0 || ch == 0)
        return NCS_DECODE_FAILED;
    view.window.assign(static_cast<std::size_t>(cw) * ch * 3, 0);
    // With a single component, the same sample goes into all three output bytes, which gives grey.
    const bool colour = img.numcomps >= 3;
    for (std::uint32_t y = 0; y < ch; ++y)
        for (std::uint32_t x = 0; x < cw; ++x)
        {
            std::uint8_t* out = &view.window[(static_cast<std::size_t>(y) * cw + x) * 3];
            for (int k = 0; k < 3; ++k)
            {
                const opj_image_comp_t& c = img.comps[colour ? k : 0];
                if (!c.data || c.w == 0 || c.h == 0)
                    return NCS_DECODE_FAILED;
                // Subsampled components are read at their own grid.
                const std::uint32_t cx =
                    std::min(c.w - 1, static_cast<std::uint32_t>(std::uint64_t(x) * c.w / cw));
                const std::uint32_t cy =
                    std::min(c.h - 1, static_cast<std::uint32_t>(std::uint64_t(y) * c.h / ch));
                // Components come as red, green, blue and are stored in reverse, so k = 0 lands in
                // byte 2. With 100 window columns and a component 50 wide, x = 99 reads its column
                // 49.
                out[2 - k] = To8Bit(c, c.data[static_cast<std::size_t>(cy) * c.w + cx]);
            }
        }
    view.windowColumns = cw;
    view.windowRows = ch;
    // Set only after every pixel is filled; after a failure it stays false and the next line read
    // tries to decode again.
    view.decoded = true;
    return NCS_SUCCESS;
}
} // namespace

void NCSecwInit()
{
    ++g_nInit;
}

void NCSecwShutdown()
{
    // A surplus shutdown leaves the count at 0, so a later init still brings it to 1.
    if (g_nInit > 0)
        --g_nInit;
}

int NCSecwInitCount()
{
    return g_nInit.load();
}

// On success the caller owns the view and must release it with NCScbmCloseFileViewEx. Once the
// arguments pass the first check, every failure leaves *view null.
NCSError NCScbmOpenFileView(const char* fileName, NCSFileView** view, void*)
{
    if (!view || !fileName)
        return NCS_INVALID_ARGUMENTS;
    *view = nullptr;
    if (g_nInit <= 0)
        return NCS_NOT_INITIALISED;
    const std::string path(fileName);
    // Decided by name before the file is touched, so even a missing .ecw file reports this error.
    if (HasExtension(path, "ecw"))
        return NCS_ECW_NOT_SUPPORTED;
    // A trial open tells a file that cannot be opened from one with the wrong content, which
    // DetectFormat alone would not.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return NCS_FILE_OPEN_FAILED;
    std::fclose(f);
    auto v = std::make_unique<NCSFileView>();
    v->path = path;
    if (!DetectFormat(path, v->format))
        return NCS_FILE_INVALID;
    Decoder d;
    if (!d.Start(*v))
        return NCS_FILE_INVALID;
    const opj_image_t& img = *d.image;
    // Empty images and two-component images are refused. With more than three components only the
    // first three are used as bands.
    if (img.x1 <= img.x0 || img.y1 <= img.y0 || (img.numcomps != 1 && img.numcomps < 3))
        return NCS_FILE_INVALID;
    opj_codestream_info_v2_t* cs = opj_get_cstr_info(d.codec);
    // Falls back to 1 when OpenJPEG gives no details, which means that windows are decoded at full
    // resolution.
    v->levels = cs ? std::max<std::uint32_t>(1, cs->m_default_tile_info.tccp_info
                                                    ? cs->m_default_tile_info.tccp_info[0].numresolutions
                                                    : 1)
                   : 1;
    if (cs)
        opj_destroy_cstr_info(&cs);
    v->x0 = img.x0;
    v->y0 = img.y0;
    NCSFileViewFileInfo& info = v->info;
    info.nSizeX = img.x1 - img.x0;
    info.nSizeY = img.y1 - img.y0;
    info.nBands = static_cast<std::uint16_t>(img.numcomps >= 3 ? 3 : 1);
    // The values from here to the projection are fixed and not read from the file; the origin
    // stays 0 from the initialiser. Real georeferencing comes from the boxes.
    info.nCompressionRate = 1;
    info.eCellSizeUnits = NCS_UNITS_METERS;
    info.fCellIncrementX = 1.0;
    info.fCellIncrementY = 1.0;
    info.szDatum = "RAW";
    info.szProjection = "RAW";
    ReadGeoBoxes(*v);
    *view = v.release();
    return NCS_SUCCESS;
}

NCSError NCScbmGetViewGeoBoxes(NCSFileView* view, NCSGeoBoxes* boxes)
{
    if (!view || !boxes)
        return NCS_INVALID_ARGUMENTS;
    boxes->geoTiff = view->geoTiff.empty() ? nullptr : view->geoTiff.data();
    boxes->geoTiffSize = view->geoTiff.size();
    boxes->gml = view->gml.empty() ? nullptr : view->gml.c_str();
    boxes->gmlSize = view->gml.size();
    return NCS_SUCCESS;
}

NCSError NCScbmGetViewFileInfo(NCSFileView* view, NCSFileViewFileInfo** info)
{
    if (!view || !info)
        return NCS_INVALID_ARGUMENTS;
    *info = &view->info;
    return NCS_SUCCESS;
}

NCSError NCScbmGetViewFileInfoEx(NCSFileView* view, NCSFileViewFileInfoEx** info)
{
    if (!view || !info)
        return NCS_INVALID_ARGUMENTS;
    // This library leaves the georeferencing boxes to the reader (NCScbmGetViewGeoBoxes): there is
    // no extended record of its own.
    *info = nullptr;
    return NCS_NO_EXTENDED_INFO;
}

NCSError NCScbmSetFileView(NCSFileView* view, std::uint32_t bands, const std::uint32_t* bandList,
                           std::uint32_t firstColumn, std::uint32_t firstRow, std::uint32_t lastColumn,
                           std::uint32_t lastRow, std::uint32_t outColumns, std::uint32_t outRows)
{
    if (!view || !bandList || bands == 0 || bands > view->info.nBands || firstColumn > lastColumn ||
        firstRow > lastRow || lastColumn >= view->info.nSizeX || lastRow >= view->info.nSizeY ||
        outColumns == 0 || outRows == 0 || outColumns > (1u << 20) || outRows > (1u << 20))
        return NCS_INVALID_ARGUMENTS;
    // The whole list is checked before anything in the view changes, so a refused call leaves the
    // previous window and line position intact.
    for (std::uint32_t i = 0; i < bands; ++i)
        if (bandList[i] >= view->info.nBands)
            return NCS_INVALID_ARGUMENTS;
    view->bandList.assign(bandList, bandList + bands);
    NCSFileViewSetInfo& s = view->set;
    // Must be worked out before the old bounds are overwritten. The bands are left out because the
    // decoded pixels do not depend on them.
    const bool sameWindow = view->decoded && s.nTopX == firstColumn && s.nLeftY == firstRow &&
                            s.nBottomX == lastColumn && s.nRightY == lastRow && s.nSizeX == outColumns &&
                            s.nSizeY == outRows;
    s.nBands = bands;
    // Fetched again on each call, since the assignment above may have moved the list to new
    // memory.
    s.pBandList = view->bandList.data();
    s.nTopX = firstColumn;
    s.nLeftY = firstRow;
    s.nBottomX = lastColumn;
    s.nRightY = lastRow;
    s.nSizeX = outColumns;
    s.nSizeY = outRows;
    s.nBlocksInView = s.nBlocksAvailable = s.nBlocksAvailableAtSetView = 1;
    // Rewinds even for an unchanged window, so a caller can read the same lines again without
    // another decode.
    view->nextLine = 0;
    // The window is decoded when its first line is read; the same window again keeps its pixels.
    if (!sameWindow)
    {
        view->decoded = false;
        view->window.clear();
    }
    return NCS_SUCCESS;
}

NCSError NCScbmGetViewInfo(NCSFileView* view, NCSFileViewSetInfo** info)
{
    if (!view || !info)
        return NCS_INVALID_ARGUMENTS;
    *info = &view->set;
    return NCS_SUCCESS;
}

// The buffer must hold nSizeX * 3 bytes. A width of 0 means that no window has been set yet.
NCSReadStatus NCScbmReadViewLineBGR(NCSFileView* view, std::uint8_t* buffer)
{
    if (!view || !buffer || view->set.nSizeX == 0)
        return NCSECW_READ_FAILED;
    const NCSFileViewSetInfo& s = view->set;
    if (view->nextLine >= s.nSizeY)
        return NCSECW_READ_FAILED;
    if (!view->decoded && DecodeWindow(*view) != NCS_SUCCESS)
    {
        // A failed line is still counted, so a caller that reads on regardless of errors reaches
        // the end after nSizeY calls.
        ++view->nextLine;
        return NCSECW_READ_FAILED;
    }
    const std::uint32_t line = view->nextLine++;
    const std::uint32_t sy = static_cast<std::uint32_t>(std::uint64_t(line) * view->windowRows / s.nSizeY);
    const std::uint8_t* row = &view->window[static_cast<std::size_t>(sy) * view->windowColumns * 3];
    for (std::uint32_t x = 0; x < s.nSizeX; ++x)
    {
        const std::uint32_t sx =
            static_cast<std::uint32_t>(std::uint64_t(x) * view->windowColumns / s.nSizeX);
        std::memcpy(buffer + static_cast<std::size_t>(x) * 3, row + static_cast<std::size_t>(sx) * 3, 3);
    }
    return NCSECW_READ_OK;
}

NCSError NCScbmCloseFileViewEx(NCSFileView* view, bool)
{
    if (!view)
        return NCS_INVALID_ARGUMENTS;
    // Also ends the life of each pointer obtained from the view, such as its file info and
    // georeferencing boxes.
    delete view;
    return NCS_SUCCESS;
}

// Returns string literals, so the caller must not free them; codes not listed get a general text.
const char* NCSGetErrorText(NCSError error)
{
    switch (error)
    {
    case NCS_SUCCESS:
        return "No error";
    case NCS_FILE_OPEN_FAILED:
        return "The file could not be opened";
    case NCS_FILE_INVALID:
        return "The file is not a JPEG 2000 image this system can read";
    case NCS_ECW_NOT_SUPPORTED:
        return "ECW images cannot be read on this system (no ECW decoder is packaged for it)";
    case NCS_INVALID_ARGUMENTS:
        return "Invalid arguments";
    case NCS_NO_EXTENDED_INFO:
        return "The file has no extended information";
    case NCS_DECODE_FAILED:
        return "The image could not be decoded";
    case NCS_NOT_INITIALISED:
        return "The decoding library is not initialised";
    case NCS_OUT_OF_MEMORY:
        return "Not enough memory";
    default:
        return "Unknown error";
    }
}
