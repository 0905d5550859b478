// A layer of drawing elements kept under 16-bit ids: the user's redlining layer, the legend
// layer and the layers of a CCADStack. The layer owns its elements (deleting them through their
// virtual destructors) and draws them in id order, so later ids lie on top. One element can be
// selected (by id).
//
// The redlining file. The application points the layer at its project (SetRedliningFilename with
// the project file's path); the layer keeps its elements in a file beside it with the extension
// ".red" (the project "\data\site.udf" keeps its marks in "\data\site.red"; a name that already
// ends in ".red" is used as it is). Paths are the handheld's (core/DevicePath.h). The file:
//   "ORVARED1" (8 bytes), version (uint32, 1), element count (uint32), the selection (int32, -1
//   none), the visibility (uint32), then per element its id (uint16) and its element record
//   (CCADElement::SaveRecord: type, byte length, shared settings, the kind's data), then the
//   quick-pick note texts (count, uint32, and the strings),
// all little-endian; strings are a byte count (uint32) and UTF-8.
// Saving writes a temporary file beside the target, flushes it to the disk and renames it over
// the target, so a failed save never damages the previous file. Loading reads the whole file
// first and changes the layer only when the file is sound; records of element kinds that this
// program does not know are skipped.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"
#include "geometry/CPolyline.h"
#include "geometry/CRect2D.h"
#include "geometry/draw/CCADElement.h"

#include <cstdint>
#include <map>
#include <vector>

class CDC;
class CTransformer;

class CCADLayer
{
public:
    // The quick-pick texts that the note dialog offers, kept with the layer and in its file.
    // Clearing the layer's elements keeps them.
    CStringArray m_NoteTexts;

    CCADLayer() = default;
    CCADLayer(const CCADLayer&) = delete;
    CCADLayer& operator=(const CCADLayer&) = delete;
    virtual ~CCADLayer();

    // Adds the element under the id; the layer owns it from then on. An element already kept under
    // the id is deleted and replaced. `index`: enter the element in the search index at once
    // (otherwise it is entered by the next search; the results are the same). False for a null
    // element.
    bool Add(uint16_t id, CCADElement* element, bool index = true);
    // Adds under GetNextID and returns that id; -1 for a null element, and -1 with the element
    // deleted when no id is free.
    int AppendObject(CCADElement* element, bool index = true);
    // Adds a CCADPolyline with a copy of the points, the colour as draw colour and the line width;
    // returns its id as AppendObject does.
    int AppendObject(const CPolyline& points, COLORREF colour, double width);
    // The id after the highest id in use (0 for an empty layer); when the highest id is 65535, the
    // lowest free id; -1 (no id) when all 65536 are used.
    int GetNextID() const;
    // The id of the element added last of those the layer still holds (then the one added before
    // it, and so on); -1 for an empty layer. Ids are reused once the highest is taken, so the
    // element added last is not always the one of the highest id.
    int GetLastAddedID() const;
    CCADElement* GetElement(uint16_t id) const;
    // A holder that keeps a mark across a message loop (a dialog, a box) keeps its id and the
    // serial that the layer gave the element when it was added: serials are never given twice in
    // a run, so the id looked up again with its serial finds the same element or none (deleted,
    // or replaced by another one under the same id). GetSerial is 0 when the id names none.
    uint32_t GetSerial(uint16_t id) const;
    CCADElement* Lookup(uint16_t id, uint32_t serial) const;
    // A layer that retires what it deletes (Delete, Clear, an element replaced under its id, a
    // load) keeps the elements in memory until FreeRetired, which the program calls outside any
    // message loop: a caller that still has one in hand reads it, never freed memory. Off unless
    // asked for.
    void SetRetireDeleted(bool retire) { m_bRetire = retire; }
    void FreeRetired();
    // Deletes the element; false when the id names none. A deleted selection is cleared.
    bool Delete(uint16_t id);
    // Removes the element from the layer without deleting it and returns it (null when none).
    CCADElement* Detach(uint16_t id);
    // Deletes every element and clears the selection; true when there was something to delete.
    bool Clear();
    int GetCount() const { return static_cast<int>(m_Elements.size()); }
    // The ids in drawing (ascending) order.
    void GetIDs(CUIntArray& ids) const;

    // The union of the elements' extents; false (rectangle untouched) when no element has any.
    bool GetExtents(CRect2D& rect) const;
    // Collects (after emptying the array) the ids of the elements that lie in or meet the world
    // rectangle (any corner order), in id order; true when it found any.
    bool Find(const CRect2D& rect, CUIntArray& ids) const;
    // The topmost element (highest id) hit at the world point within the tolerance (world units);
    // -1 when none.
    int HitTest(const CPoint2D& point, double tolerance) const;
    // Selects the element that HitTest finds; true when one was selected. The selection is left
    // as it was when nothing is hit.
    bool SelectObject(const CPoint2D& point, double tolerance);
    // Selects the element with the id; -1 (or an id that names no element) clears the selection.
    // Returns the selection afterwards (the id, or -1).
    int SetSelection(int id);
    int GetSelection() const { return m_nSelection; }
    CCADElement* GetSelectedElement() const;
    // Renews the search index entry of an element after it was changed in place (moved, resized).
    void SearchTreeUpdate(int id);

    void SetVisible(bool visible) { m_bVisible = visible; }
    bool IsVisible() const { return m_bVisible; }

    // Draws the elements that the view shows, in id order (nothing while the layer is hidden).
    // The callback, when given, is asked before each element. Both argument orders are accepted.
    void Draw(const CTransformer& transformer, CDC* pDC, CADDRAWCALLBACK callback = nullptr,
              void* user = nullptr);
    void Draw(CDC* pDC, const CTransformer& transformer) { Draw(transformer, pDC); }
    // Draws the selection marks (the edit frame) of the selected element, also while hidden.
    void DrawSelection(const CTransformer& transformer, CDC* pDC);
    void DrawSelection(CDC* pDC, const CTransformer& transformer) { DrawSelection(transformer, pDC); }

    // The redlining file (see above).
    void SetRedliningFilename(const CString& name);
    const CString& GetRedliningFilename() const { return m_strFilename; }
    // The file's handheld path derived from the name ("" without a name).
    CString GetRedliningPath() const;
    // Replaces the layer's elements by the file's; false (the layer unchanged) without a name,
    // when the file does not exist or is not a sound layer file.
    bool LoadRedliningLayer();
    // Writes the elements to the file; false without a name or when it cannot be written (the
    // previous file then stays as it was).
    [[nodiscard]] bool SaveRedliningLayer() const;
    // Writes the file as SaveRedliningLayer does when what it would hold differs from what it was
    // last read or written with (a layer without elements and without a file read or written
    // under its name writes none); true when the file holds the layer.
    [[nodiscard]] bool SaveRedliningLayerIfChanged() const;

    // The layer's elements in the stored form, and back (as the file holds them).
    bool SaveToBuffer(std::vector<unsigned char>& bytes) const;
    bool LoadFromBuffer(const unsigned char* data, size_t size);

private:
    struct Entry
    {
        CCADElement* element = nullptr;
        uint32_t serial = 0;
        CRect2D extents;
        bool hasExtents = false;
        bool indexed = false;
    };
    void Index(Entry& entry) const;
    // Puts the bytes in place as the file, whole or not at all; false when they cannot be.
    bool WriteFileBytes(const std::vector<unsigned char>& bytes) const;
    void ForgetOrder(uint16_t id);
    // Deletes an element that left the layer, or keeps it until FreeRetired.
    void Discard(CCADElement* element);

    // Mutable: the search index (each entry's cached extents) is filled in by const searches.
    // What the file holds as this layer last read or wrote it under its name (empty: nothing).
    mutable std::vector<unsigned char> m_FileBytes;
    mutable std::map<uint16_t, Entry> m_Elements;
    // The ids of the elements in the order they were added.
    std::vector<uint16_t> m_AddOrder;
    int m_nSelection = -1;
    bool m_bVisible = true;
    CString m_strFilename;
    bool m_bRetire = false;
    std::vector<CCADElement*> m_Retired;
};
