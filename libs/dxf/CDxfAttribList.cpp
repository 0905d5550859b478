/*
 * Deletes the attributes the list owns, either on request or when the list is destroyed.
 */
#include "dxf/CDxfAttribList.h"

#include "dxf/CDxfAttrib.h"

CDxfAttribList::~CDxfAttribList()
{
    RemovePointers();
}

void CDxfAttribList::RemovePointers()
{
    POSITION pos = GetHeadPosition();
    while (pos)
    {
        CDxfAttrib* attrib = GetNext(pos);
        delete attrib;
    }
    RemoveAll();
}
