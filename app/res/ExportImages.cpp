// The images of the export dialogs: the feature-kind pictures of the feature lists (point, line,
// area and a spare), as character pictures ('.' transparent).
#include "res/ExportRes.h"
#include "res/OrvaResources.h"

#include "ui/GdiApi.h"

#include <cstring>

namespace
{
struct KindPicture
{
    UINT id;
    // Pointers to the rows, top to bottom, 16 characters each. The compiler checks neither the
    // length of a row nor their number: a row left out would become a null pointer.
    const char* rows[16];
};

// An id may appear only once, since the search stops at the first match. OrvaMakeBitmap turns the
// letters into colours.
const KindPicture kPictures[] = {
    {IDB_KIND_POINT,
     {"................", "................", "................", "................", "......kkkk......",
      ".....kbbbbk.....", "....kbbbbbbk....", "....kbbbbbbk....", "....kbbbbbbk....", "....kbbbbbbk....",
      ".....kbbbbk.....", "......kkkk......", "................", "................", "................",
      "................"}},
    {IDB_KIND_LINE,
     {"................", ".............kk.", "............kkk.", "...........kkk..", "..........kkk...",
      ".........kkk....", "........kkk.....", ".......kkk......", "......kkk.......", ".....kkk........",
      "....kkk.........", "...kkk..........", "..kkk...........", ".kkk............", ".kk.............",
      "................"}},
    {IDB_KIND_AREA,
     {"................", "................", "..kkkkkkkkkkkk..", "..kgggggggggggk.", "..kgggggggggggk.",
      "..kgggggggggggk.", "..kgggggggggggk.", "..kgggggggggggk.", "..kgggggggggggk.", "..kgggggggggggk.",
      "..kgggggggggggk.", "..kgggggggggggk.", "..kgggggggggggk.", "..kkkkkkkkkkkkk.", "................",
      "................"}},
    {IDB_KIND_SPARE,
     {"................", "................", "................", "................", "................",
      "................", "................", "......kkkk......", "......kkkk......", "................",
      "................", "................", "................", "................", "................",
      "................"}},
};

} // namespace

// Finds the picture by id and has it made with the caller's `transparent` colour, so another
// background needs another call. The handle is not kept here, in contrast to FeatureCodesIcon,
// which hands out cached icons. An id that is not in the table gives nullptr.
HBITMAP ExportCopyBitmap(UINT id, COLORREF transparent)
{
    for (const KindPicture& p : kPictures)
        if (p.id == id)
            return OrvaMakeBitmap(p.rows, transparent);
    return nullptr;
}
