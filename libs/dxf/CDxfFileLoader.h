// The loader object behind the file-filter exports: it owns an open drawing and turns its
// entities, one at a time, into drawing elements (points, circles, polylines, texts, and blocks
// for INSERTs).
#pragma once

#include "core/CString.h"
#include "dxf/CDxfElementSink.h"
#include "dxf/CDxfFile.h"

class CDxfEntity;
class CDxfInsert;
class CDxfBlock;

class CDxfFileLoader
{
public:
    CDxfFileLoader();
    CDxfFileLoader(const CDxfFileLoader&) = delete;
    CDxfFileLoader& operator=(const CDxfFileLoader&) = delete;
    virtual ~CDxfFileLoader() = default;

    // Opens the drawing with its header, layers and blocks.
    BOOL Open(const CString& path);
    // Per cent of the file read so far, 0 to 100.
    int GetLoadProgress();
    // The next element made from the drawing's entities (entities that make none are passed
    // over), or null at the end of the entities or after a read failure. The element belongs
    // to the caller.
    DXF_ELEMENT ReadFeature(CDxfElementSink& sink);
    void Close() { m_Drawing.Close(); }

    // Nesting of block conversions: deeper INSERTs, and INSERTs of a block that is already being
    // converted further up (a block that inserts itself), make no element.
    static const int kMaxInsertDepth = 32;
    // Elements one feature may hold; nested blocks that would make more are cut off.
    static const long kMaxElementsPerFeature = 1000000;

    CDxfFile m_Drawing;
    DWORD m_dwFileLength = 0;
    CString m_strPath;
    bool m_bFirstRead = true;
    LONG m_nFeatureCount = 0;
    LONG m_nInsertDepth = 0;

private:
    DXF_ELEMENT Convert(CDxfEntity& entity, CDxfElementSink& sink);
    DXF_ELEMENT ConvertInsert(CDxfInsert& insert, CDxfElementSink& sink);

    // Blocks being converted, outermost first; used to stop cycles.
    const CDxfBlock* m_BlockChain[kMaxInsertDepth + 1] = {};
    long m_nElementBudget = 0;
};
