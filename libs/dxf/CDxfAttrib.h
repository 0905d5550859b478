// ATTRIB entity (one attribute value of an INSERT) and ATTDEF entity (an attribute definition
// inside a block).
#pragma once

#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

// Placement members shared by ATTRIB and ATTDEF, in their declaration order.
#define DXF_ATTRIBUTE_PLACEMENT_MEMBERS                                                                      \
    CPoint2D m_ptFirstAlign;                                                                                 \
    CPoint2D m_ptSecondAlign;                                                                                \
    double m_dHeight = 0;                                                                                    \
    double m_dXScale = 1.0;                                                                                  \
    double m_dRotation = 0;                                                                                  \
    double m_dOblique = 0;                                                                                   \
    CString m_strStyle;                                                                                      \
    int m_nGenerationFlags = 0;                                                                              \
    int m_nHorzJustify = 0;                                                                                  \
    int m_nVertJustify = 0;

// An attribute value placed in the drawing. CDxfBlock::CreateBlockEntity makes one for an ATTRIB
// record, and a CDxfAttribList that holds one deletes it, so the same object must not also be
// deleted elsewhere.
class CDxfAttrib : public CDxfEntity
{
public:
    CDxfAttrib();
    CDxfAttrib(const CPoint2D& insert, double height, const CString& tag, const CString& value);
    CDxfAttrib(const CDxfAttrib& other);
    CDxfAttrib& operator=(const CDxfAttrib& other);
    ~CDxfAttrib() override = default;

    // Code that holds only a CDxfEntity pointer tells the kinds apart by this value.
    // CDxfBlock::GetAttributeDefinition skips this class because it looks for DXF_ATTDEF alone.
    DXF_ENTITY_TYPE GetType() const override { return DXF_ATTRIB; }
    // When this answers false inside a block, CDxfBlock::ReadEntities deletes the object and gives
    // up reading that block.
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    // Copies everything but the style and the layer and handle texts.
    void SetP(const CDxfAttrib& other);

    // The macro's last member brings its own semicolon, so none follows here.
    DXF_ATTRIBUTE_PLACEMENT_MEMBERS // 10/20, 11/21, 40, 41, 50, 51, 7, 71, 72, 74
        CString m_strValue;         // 1
    // Links the value to its definition: CDxfBlock::GetAttributeDefinition compares it with
    // CDxfAttdef::m_strTag using ==.
    CString m_strTag;               // 2
    int m_nFlags = 0;               // 70; bit 1 marks an invisible attribute
    Tools m_AttribTools;
};

class CDxfAttdef : public CDxfEntity
{
public:
    CDxfAttdef();
    CDxfAttdef(const CPoint2D& insert, double height, const CString& tag, const CString& value,
               const CString& prompt);
    CDxfAttdef(const CDxfAttdef& other);
    CDxfAttdef& operator=(const CDxfAttdef& other);
    ~CDxfAttdef() override = default;

    // CDxfBlock::GetAttributeDefinition casts an entity to CDxfAttdef on the strength of this
    // value alone, so no other class may return it.
    DXF_ENTITY_TYPE GetType() const override { return DXF_ATTDEF; }
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    void SetP(const CDxfAttdef& other);

    // The members are pasted in, not inherited, so ATTRIB and ATTDEF have no common placement
    // type. A change to the macro changes both classes.
    DXF_ATTRIBUTE_PLACEMENT_MEMBERS
    CString m_strValue;  // 1, default value
    CString m_strPrompt; // 3
    // When two definitions in a block have the same tag, the lookup returns the one read first.
    CString m_strTag;    // 2
    int m_nFlags = 0;    // 70
    Tools m_AttdefTools;
};
