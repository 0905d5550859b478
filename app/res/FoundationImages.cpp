// Images drawn for the program: the message-box icons and the OK button of the command bars, as
// character pictures ('.' transparent, other letters colours of a small palette).
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"
#include "res/SizedIcons.h"

#include "ui/GdiApi.h"
#include "ui/Menu.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
// Turns 16x16 character pictures into GDI icons and bitmaps. The loaders look a picture up by its
// id, draw it on first request and keep the handle in a map, so later requests share it. The
// functions that make or copy an image skip the maps and return a new handle each time. Both icons
// and bitmaps get their pixels from ColourBitmap; MakeIcon adds a one-bit mask for the transparent
// parts. One mutex guards the three maps, while the pictures are constant and are read without it.
// At start-up the file also registers its bitmap loader with the window layer.
struct Picture
{
    // The key FindPicture compares. Pictures built from a caller's rows carry 0 here, as they are
    // drawn at once and never looked up.
    UINT id;
    // Top row first. Each string needs at least 16 characters, because PictureAt indexes columns 0
    // to 15 without checking the length. Only the pointers are held, so the text must outlive the
    // drawing.
    const char* rows[16];
};

// Maps a picture letter to its colour. '.' has no case of its own: ColourBitmap replaces it before
// calling here. A letter without a case comes out mid-grey, so a mistyped one shows up in the
// image instead of failing.
COLORREF PaletteColour(char c)
{
    switch (c)
    {
    case 'k':
        return RGB(0, 0, 0);
    case 'w':
        return RGB(255, 255, 255);
    case 'r':
        return RGB(200, 0, 0);
    case 'b':
        return RGB(0, 70, 200);
    case 'y':
        return RGB(250, 200, 0);
    case 'g':
        return RGB(0, 140, 0);
    case 'd':
        return RGB(64, 64, 64);
    default:
        return RGB(128, 128, 128);
    }
}

// Stop: a red disc with a white cross.
const Picture kStop = {IDI_MSG_STOP,
                       {"....rrrrrrrr....", "...rrrrrrrrrr...", "..rrrrrrrrrrrr..", ".rrrwwrrrrwwrrr.",
                        "rrrrwwwrrwwwrrrr", "rrrrrwwwwwwrrrrr", "rrrrrrwwwwrrrrrr", "rrrrrrwwwwrrrrrr",
                        "rrrrrwwwwwwrrrrr", "rrrrwwwrrwwwrrrr", "rrrwwwrrrrwwwrrr", ".rrwwrrrrrrwwrr.",
                        "..rrrrrrrrrrrr..", "...rrrrrrrrrr...", "....rrrrrrrr....", "................"}};
// Question: a blue disc with a white question mark.
const Picture kQuestion = {IDI_MSG_QUESTION,
                           {"....bbbbbbbb....", "...bbbbbbbbbb...", "..bbbbwwwwbbbb..", ".bbbbwwbbwwbbbb.",
                            "bbbbbbbbbwwbbbbb", "bbbbbbbbbwwbbbbb", "bbbbbbbbwwbbbbbb", "bbbbbbbwwbbbbbbb",
                            "bbbbbbbwwbbbbbbb", "bbbbbbbbbbbbbbbb", "bbbbbbbwwbbbbbbb", ".bbbbbbwwbbbbbb.",
                            "..bbbbbbbbbbbb..", "...bbbbbbbbbb...", "....bbbbbbbb....", "................"}};
// Exclamation: a yellow triangle with a black bar and dot.
const Picture kExclamation = {IDI_MSG_EXCLAMATION,
                              {".......kk.......", "......kyyk......", "......kyyk......", ".....kyyyyk.....",
                               ".....kykkyk.....", "....kyykkyyk....", "....kyykkyyk....", "...kyyykkyyyk...",
                               "...kyyykkyyyk...", "..kyyyykkyyyyk..", "..kyyyyyyyyyyk..", ".kyyyyykkyyyyyk.",
                               ".kyyyyykkyyyyyk.", "kyyyyyyyyyyyyyyk", "kkkkkkkkkkkkkkkk",
                               "................"}};
// Information: a blue disc with a white "i".
const Picture kInformation = {IDI_MSG_INFORMATION,
                              {"....bbbbbbbb....", "...bbbbbbbbbb...", "..bbbbbwwbbbbb..", ".bbbbbbwwbbbbbb.",
                               "bbbbbbbbbbbbbbbb", "bbbbbbwwwbbbbbbb", "bbbbbbbwwbbbbbbb", "bbbbbbbwwbbbbbbb",
                               "bbbbbbbwwbbbbbbb", "bbbbbbbwwbbbbbbb", "bbbbbbbwwbbbbbbb", ".bbbbbwwwwbbbbb.",
                               "..bbbbbbbbbbbb..", "...bbbbbbbbbb...", "....bbbbbbbb....",
                               "................"}};
// OK: a green tick on a white square with a dark frame.
const Picture kOk = {IDB_OK_BUTTON,
                     {"kkkkkkkkkkkkkkkk", "kwwwwwwwwwwwwwwk", "kwwwwwwwwwwwgwwk", "kwwwwwwwwwwggwwk",
                      "kwwwwwwwwwgggwwk", "kwwwwwwwwgggwwwk", "kwwgwwwwgggwwwwk", "kwwggwwgggwwwwwk",
                      "kwwgggggggwwwwwk", "kwwwgggggwwwwwwk", "kwwwwgggwwwwwwwk", "kwwwwwgwwwwwwwwk",
                      "kwwwwwwwwwwwwwwk", "kwwwwwwwwwwwwwwk", "kwwwwwwwwwwwwwwk", "kkkkkkkkkkkkkkkk"}};

// Check boxes and round options of check lists.
const Picture kCheckEmpty = {IDB_CHECK_EMPTY,
                             {"................", "................", "..kkkkkkkkkkkk..", "..kwwwwwwwwwwk..",
                              "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..",
                              "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..",
                              "..kwwwwwwwwwwk..", "..kkkkkkkkkkkk..", "................",
                              "................"}};
// The frame sits on the same pixels as in kCheckEmpty, so switching between the two changes the
// inside of the box and does not move it.
const Picture kCheckTicked = {IDB_CHECK_TICKED,
                              {"................", "................", "..kkkkkkkkkkkk..", "..kwwwwwwwwwwk..",
                               "..kwwwwwwwwkwk..", "..kwwwwwwwkkwk..", "..kwwwwwwkkkwk..", "..kwkwwwkkkwwk..",
                               "..kwkkwkkkwwwk..", "..kwkkkkkwwwwk..", "..kwwkkkwwwwwk..", "..kwwwkwwwwwwk..",
                               "..kwwwwwwwwwwk..", "..kkkkkkkkkkkk..", "................",
                               "................"}};
// The ring matches kOptionFilled pixel for pixel; only the dot in the middle differs. Change both
// outlines together or the option will seem to jump when chosen.
const Picture kOptionEmpty = {IDB_OPTION_EMPTY,
                              {"................", "................", ".....kkkkkk.....", "....kwwwwwwk....",
                               "...kwwwwwwwwk...", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..",
                               "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "..kwwwwwwwwwwk..", "...kwwwwwwwwk...",
                               "....kwwwwwwk....", ".....kkkkkk.....", "................",
                               "................"}};
const Picture kOptionFilled = {
    IDB_OPTION_FILLED,
    {"................", "................", ".....kkkkkk.....", "....kwwwwwwk....", "...kwwwwwwwwk...",
     "..kwwwkkkkwwwk..", "..kwwkkkkkkwwk..", "..kwwkkkkkkwwk..", "..kwwkkkkkkwwk..", "..kwwkkkkkkwwk..",
     "..kwwwkkkkwwwk..", "...kwwwwwwwwk...", "....kwwwwwwk....", ".....kkkkkk.....", "................",
     "................"}};

// The file dialog's buttons and the folder beside the path.
const Picture kFileUp = {IDI_FILE_UP,
                         {"................", ".......kk.......", "......kkkk......", ".....kkkkkk.....",
                          "....kkkkkkkk....", "...kkkkkkkkkk...", ".......kk.......", ".......kk.......",
                          ".......kk.......", ".......kk.......", ".......kk.......", ".......kkkkkkk..",
                          ".......kkkkkkk..", "................", "................", "................"}};
// The star at the upper right overlaps the columns beside the folder, which is why the folder
// itself is only 11 pixels wide here.
const Picture kFileNewFolder = {
    IDI_FILE_NEW_FOLDER,
    {"............y...", "..........y.y.y.", "...........yyy..", "..kkkk....yyyyy.", ".kyyyyk....yyy..",
     "kkkkkkkkkky.y.y.", "kyyyyyyyyyk.y...", "kyyyyyyyyyk.....", "kyyyyyyyyyk.....", "kyyyyyyyyyk.....",
     "kyyyyyyyyyk.....", "kkkkkkkkkkk.....", "................", "................", "................",
     "................"}};
// Two columns of blue marks, each with a black line for the name, set this apart from the single
// column of marks in kFileDetails.
const Picture kFileList = {IDI_FILE_LIST,
                           {"................", ".bb.kkkk..bb.kkk", ".bb.......bb....", "................",
                            ".bb.kkkkk.bb.kkk", ".bb.......bb....", "................", ".bb.kkk...bb.kkk",
                            ".bb.......bb....", "................", ".bb.kkkk..bb.kk.", ".bb.......bb....",
                            "................", "................", "................", "................"}};
const Picture kFileDetails = {IDI_FILE_DETAILS,
                              {"................", ".bb.kkkkk.kk.kkk", ".bb.............", "................",
                               ".bb.kkkk..kk.kkk", ".bb.............", "................", ".bb.kkkkkk.k.kkk",
                               ".bb.............", "................", ".bb.kkk...kk.kkk", ".bb.............",
                               "................", "................", "................",
                               "................"}};
const Picture kFileFolder = {IDI_FILE_FOLDER,
                             {"................", "................", "................", "..kkkk..........",
                              ".kyyyyk.........", "kkkkkkkkkkkkkk..", "kyyyyyyyyyyyyk..", "kyyyyyyyyyyyyk..",
                              "kyyyyyyyyyyyyk..", "kyyyyyyyyyyyyk..", "kyyyyyyyyyyyyk..", "kyyyyyyyyyyyyk..",
                              "kkkkkkkkkkkkkk..", "................", "................",
                              "................"}};

// Folder images of the directory tree: closed and open, each plain and darker when selected.
#define FOLDER_CLOSED(c)                                                                                     \
    {                                                                                                        \
        "................", "................", "..dddd..........", ".d" c c c c "d.........",               \
            "dddddddddddddd..", "d" c c c c c c c c c c c c "d..", "d" c c c c c c c c c c c c "d..",        \
            "d" c c c c c c c c c c c c "d..", "d" c c c c c c c c c c c c "d..",                            \
            "d" c c c c c c c c c c c c "d..", "d" c c c c c c c c c c c c "d..", "dddddddddddddd..",        \
            "................", "................", "................", "................"                   \
    }
// The macro argument must be a string literal of one letter: the compiler joins neighbouring
// literals into a row. In the fourth row ".d", four letters and "d........." give 2 + 4 + 10 = 16
// characters, so a longer argument would push the right edge out of the picture.
const Picture kFolderClosed = {IDB_FOLDER_CLOSED, FOLDER_CLOSED("y")};
// Same outline as the closed folder, filled with 'r', so a change to the macro alters both states
// at once.
const Picture kFolderClosedSelected = {IDB_FOLDER_CLOSED_SELECTED, FOLDER_CLOSED("r")};
#undef FOLDER_CLOSED
// The '.' pixels between the back of the folder and its front flap are transparent, so the
// background colour shows through there.
const Picture kFolderOpen = {IDB_FOLDER_OPEN,
                             {"................", "................", "..dddd..........", ".dyyyyd.........",
                              "dyyyyyydddddd...", "dyydddddddddddd.", "dyd.wwwwwwwwwd..", "dyd.wwwwwwwwd...",
                              "dd.wwwwwwwwwd...", "dd.wwwwwwwwd....", "d.wwwwwwwwwd....", "ddddddddddd.....",
                              "................", "................", "................",
                              "................"}};
// Written out in full, not made by a macro: it repeats kFolderOpen with 'b' in place of 'w' on the
// flap. A change to the shape has to be made in both.
const Picture kFolderOpenSelected = {
    IDB_FOLDER_OPEN_SELECTED,
    {"................", "................", "..dddd..........", ".dyyyyd.........", "dyyyyyydddddd...",
     "dyydddddddddddd.", "dyd.bbbbbbbbbd..", "dyd.bbbbbbbbd...", "dd.bbbbbbbbbd...", "dd.bbbbbbbbd....",
     "d.bbbbbbbbbd....", "ddddddddddd.....", "................", "................", "................",
     "................"}};

// Cancel, and starting the averaging again: a red cross.
const Picture kCancel = {IDI_CANCEL,
                         {"................", ".rr..........rr.", ".rrr........rrr.", "..rrr......rrr..",
                          "...rrr....rrr...", "....rrr..rrr....", ".....rrrrrr.....", "......rrrr......",
                          "......rrrr......", ".....rrrrrr.....", "....rrr..rrr....", "...rrr....rrr...",
                          "..rrr......rrr..", ".rrr........rrr.", ".rr..........rr.", "................"}};
// Log Now: a green tick.
const Picture kLogNow = {IDI_LOG_NOW,
                         {"................", "................", "..............g.", ".............gg.",
                          "............ggg.", "...........ggg..", "..........ggg...", ".g.......ggg....",
                          ".gg.....ggg.....", ".ggg...ggg......", "..ggg.ggg.......", "...ggggg........",
                          "....ggg.........", ".....g..........", "................", "................"}};
// The newest epoch of an averaging: a red ring with a dot, 11 pixels across (drawn 5 pixels up and
// left of the point it marks).
const Picture kEpochCursor = {IDI_EPOCH_CURSOR,
                              {"...rrrrr........", "..r.....r.......", ".r.......r......", "r.........r.....",
                               "r.........r.....", "r....r....r.....", "r.........r.....", "r.........r.....",
                               ".r.......r......", "..r.....r.......", "...rrrrr........", "................",
                               "................", "................", "................",
                               "................"}};
// Find: a magnifying glass.
const Picture kFind = {IDI_FIND,
                       {"...kkkkk........", "..kwwwwwk.......", ".kwwbbwwwk......", "kwwbwwwwwwk.....",
                        "kwbwwwwwwwk.....", "kwbwwwwwwwk.....", "kwwwwwwwwwk.....", "kwwwwwwwwwk.....",
                        ".kwwwwwwwk......", "..kwwwwwkkk.....", "...kkkkk.kkk....", "..........kkk...",
                        "...........kkk..", "............kkk.", ".............kk.", "................"}};
// Next: a black arrow pointing right.
const Picture kNextRecord = {IDI_NEXT_RECORD,
                             {"................", "................", "........k.......", "........kk......",
                              "........kkk.....", "..kkkkkkkkkk....", "..kkkkkkkkkkk...", "..kkkkkkkkkkkk..",
                              "..kkkkkkkkkkk...", "..kkkkkkkkkk....", "........kkk.....", "........kk......",
                              "........k.......", "................", "................",
                              "................"}};
// Previous: a black arrow pointing left.
const Picture kPreviousRecord = {
    IDI_PREVIOUS_RECORD,
    {"................", "................", ".......k........", "......kk........", ".....kkk........",
     "....kkkkkkkkkk..", "...kkkkkkkkkkk..", "..kkkkkkkkkkkk..", "...kkkkkkkkkkk..", "....kkkkkkkkkk..",
     ".....kkk........", "......kk........", ".......k........", "................", "................",
     "................"}};

// The list FindPicture searches. A new picture must be added here too, or its id will not be
// found. The order matters only if two entries share an id, when the earlier one wins.
const Picture* const kPictures[] = {&kCancel,
                                    &kLogNow,
                                    &kEpochCursor,
                                    &kFind,
                                    &kNextRecord,
                                    &kPreviousRecord,
                                    &kFolderClosed,
                                    &kFolderClosedSelected,
                                    &kFolderOpen,
                                    &kFolderOpenSelected,
                                    &kFileUp,
                                    &kFileNewFolder,
                                    &kFileList,
                                    &kFileDetails,
                                    &kFileFolder,
                                    &kStop,
                                    &kQuestion,
                                    &kExclamation,
                                    &kInformation,
                                    &kOk,
                                    &kCheckEmpty,
                                    &kCheckTicked,
                                    &kOptionEmpty,
                                    &kOptionFilled};

// Linear search by id. The result points to a constant that lives as long as the process, so it is
// not freed.
const Picture* FindPicture(UINT id)
{
    for (const Picture* p : kPictures)
        if (p->id == id)
            return p;
    // An unknown id is an ordinary result: the icon loaders and OrvaCopyBitmap turn it into a null
    // handle, and OrvaLoadBitmap goes on to ShellBitmap.
    return nullptr;
}

// The picture's character at (x, y) of an image of size x size pixels: each image pixel takes the
// picture pixel it falls in, so a picture drawn larger keeps its hard edges.
char PictureAt(const Picture& pic, int x, int y, int size)
{
    // Multiplying before dividing matters, since 16 / size would be 0 for larger images. At size
    // 20, x = 0 and 1 both give column 0, x = 2 gives 32 / 20 = 1 and x = 19 gives 304 / 20 = 15.
    // With x and y below size the index stays within 0 to 15.
    return pic.rows[y * 16 / size][x * 16 / size];
}

// A 32-bit top-down colour bitmap of the picture; transparent pixels take the given colour.
HBITMAP ColourBitmap(const Picture& pic, COLORREF transparent, int size = 16)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = size;
    // A negative height makes the first row in memory the top one, so y counts the same way here
    // as in the picture's rows.
    bi.bmiHeader.biHeight = -size;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, which lets the loop address a pixel simply as y * size +
    // x.
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // No device context is needed with DIB_RGB_COLORS. The pixel memory belongs to the bitmap and
    // goes when the bitmap is deleted, so it is not freed separately.
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits)
        return bmp;
    auto* px = static_cast<DWORD*>(bits);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            char c = PictureAt(pic, x, y, size);
            COLORREF cr = c == '.' ? transparent : PaletteColour(c);
            // COLORREF keeps red in the low byte, but a 32-bit DIB pixel keeps blue there, so the
            // channels are swapped. For 'b', RGB(0, 70, 200) is 0x00C84600 as a COLORREF and is
            // stored as 0x000046C8. The top byte stays 0.
            px[y * size + x] = (static_cast<DWORD>(GetRValue(cr)) << 16) |
                               (static_cast<DWORD>(GetGValue(cr)) << 8) | GetBValue(cr);
        }
    return bmp;
}

// Builds a new icon from a mask and a colour bitmap of the same size, or returns null if a step
// fails. The handle is not recorded here; the caller either caches it or passes it on.
HICON MakeIcon(const Picture& pic, int size = 16)
{
    // Mask: one bit per pixel, rows padded to 16 bits, most significant bit first; 1 keeps the
    // screen (transparent).
    const int rowBytes = (size + 15) / 16 * 2;
    // Starts at zero, meaning opaque everywhere; the loop sets bits only for '.'. A row of 16
    // pixels takes 2 bytes, and one of 20 takes (20 + 15) / 16 * 2 = 4, the 16-bit padding
    // CreateBitmap expects.
    std::vector<unsigned char> mask(static_cast<std::size_t>(rowBytes * size), 0);
    // Pixel x lies in byte x / 8 of its row, at bit 0x80 >> (x % 8). For x = 10 that is byte 1,
    // bit 0x20.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (PictureAt(pic, x, y, size) == '.')
                mask[static_cast<std::size_t>(y * rowBytes + x / 8)] |=
                    static_cast<unsigned char>(0x80 >> (x % 8));
    HBITMAP hMask = CreateBitmap(size, size, 1, 1, mask.data());
    // Transparent pixels must be black: where the mask keeps the screen, the colour is combined by
    // XOR, and anything but black would tint the background.
    HBITMAP hColour = ColourBitmap(pic, RGB(0, 0, 0), size);
    HICON icon = nullptr;
    if (hMask && hColour)
    {
        // TRUE asks for an icon and not a cursor, so the two zero hot-spot values are ignored.
        ICONINFO ii{TRUE, 0, 0, hMask, hColour};
        icon = CreateIconIndirect(&ii);
    }
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not the icon was
    // made. This also covers the case where only one of them could be created.
    if (hMask)
        DeleteObject(hMask);
    if (hColour)
        DeleteObject(hColour);
    return icon;
}

// Guards the three maps below. It is not recursive, so a function holding it must not call one of
// the loaders that lock it.
std::mutex g_lock;
// Icons at 16 pixels, by id. Entries are never removed or destroyed, and each caller gets the same
// handle, so callers must not destroy it.
std::map<UINT, HICON> g_icons;
// Icons of other sizes, keyed by id and size. Size 16 never appears here, because the sized loader
// passes it to the plain one.
std::map<std::pair<UINT, int>, HICON> g_sizedIcons;
// Shared bitmaps by id, both those drawn from pictures with a white background and those obtained
// from ShellBitmap.
std::map<UINT, HBITMAP> g_bitmaps;
} // namespace

HICON OrvaLoadIcon(UINT id)
{
    // Held from the lookup until the icon is stored, so two threads asking for the same id cannot
    // both create it and lose one handle.
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_icons.find(id);
    if (it != g_icons.end())
        return it->second;
    const Picture* pic = FindPicture(id);
    HICON icon = pic ? MakeIcon(*pic) : nullptr;
    // Only successes are stored. After a null result the next call searches and tries again.
    if (icon)
        g_icons[id] = icon;
    return icon;
}

HICON OrvaLoadIcon(UINT id, int size)
{
    // Must come before the lock below: the other overload takes the same mutex, and locking it
    // twice on one thread would be an error.
    if (size == 16)
        return OrvaLoadIcon(id);
    // Sizes outside 1 to 256 are refused before the lookup, so they reach neither the drawing code
    // nor the map.
    if (size <= 0 || size > 256)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_sizedIcons.find({id, size});
    if (it != g_sizedIcons.end())
        return it->second;
    const Picture* pic = FindPicture(id);
    HICON icon = pic ? MakeIcon(*pic, size) : nullptr;
    if (icon)
        g_sizedIcons[{id, size}] = icon;
    return icon;
}

// Draws an icon from rows supplied by the caller. Each call makes a new, uncached icon, so the
// caller has to destroy it. The array must hold 16 valid strings.
HICON OrvaMakeIcon(const char* const rows[16])
{
    Picture pic{0, {}};
    for (int y = 0; y < 16; ++y)
        pic.rows[y] = rows[y];
    return MakeIcon(pic);
}

// As OrvaMakeIcon, but a plain bitmap has no mask, so '.' pixels are painted in the given colour,
// which should match the background it will be shown on. The caller owns the new bitmap.
HBITMAP OrvaMakeBitmap(const char* const rows[16], COLORREF transparent)
{
    Picture pic{0, {}};
    for (int y = 0; y < 16; ++y)
        pic.rows[y] = rows[y];
    return ColourBitmap(pic, transparent);
}

// Returns the shared bitmap for an id, which callers must not delete or draw on, as others use the
// same handle.
HBITMAP OrvaLoadBitmap(UINT id)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_bitmaps.find(id);
    if (it != g_bitmaps.end())
        return it->second;
    const Picture* pic = FindPicture(id);
    // The program's own pictures take precedence over ShellBitmap for the same id. ShellBitmap
    // runs with g_lock held, so it must not call back into these loaders.
    HBITMAP bmp = pic ? ColourBitmap(*pic, RGB(255, 255, 255)) : ShellBitmap(id);
    if (bmp)
        g_bitmaps[id] = bmp;
    return bmp;
}

// The window layer's command bars take their images (TB_ADDBITMAP, such as every dialog's OK
// button) from the program's pictures.
namespace
{
// The comma expression registers the loader while the program's static objects are initialised;
// the constant itself serves only to run it. It stands after g_lock and g_bitmaps, which the
// loader uses, because objects in one source file are initialised in order of definition.
const bool kBitmapLoaderSet = (AfxSetBitmapLoader(&OrvaLoadBitmap), true);
}

// Draws a fresh bitmap that the caller owns and may alter or delete, with a background of its
// choice. It covers only the pictures of this file, with no fallback to ShellBitmap, and gives
// null for other ids. It touches no map and so needs no lock.
HBITMAP OrvaCopyBitmap(UINT id, COLORREF transparent)
{
    const Picture* pic = FindPicture(id);
    return pic ? ColourBitmap(*pic, transparent) : nullptr;
}
