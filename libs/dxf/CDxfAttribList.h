// The list of ATTRIBs of an INSERT (or of a bookmark read). It owns the attributes it holds.
#pragma once

#include "core/Collections.h"

class CDxfAttrib;

class CDxfAttribList : public CTypedPtrList<CPtrList, CDxfAttrib*>
{
public:
    CDxfAttribList() : CTypedPtrList<CPtrList, CDxfAttrib*>(10) {}
    ~CDxfAttribList() override;

    // Deletes every attribute in the list, then empties it.
    void RemovePointers();
};
