// The table operations of attribute data links: opening the linked dBASE table (finding it in
// the program's folders when it moved), the key lookup of a Key Value attribute and the read of
// a linked value from the record it found.
#pragma once

#include "core/CString.h"

#include <functional>

class CDataLink;
class CDbfTable;

struct CDataLinkEnvironment
{
    // The program's folders searched for a missing table (each may end with a separator or not).
    std::function<CString()> dataFolder;
    std::function<CString()> programFolder;
};
CDataLinkEnvironment& DataLinkEnvironment();

// Opens the link's table; a missing table is looked for in the data folder, the program folder
// and the last basemap folder, then offered to be chosen by hand. True when the table is open.
bool OpenLinkedTable(CDataLink& link, CDbfTable& table);
// Opens folder + the table's file name (with a separator between them) and accepts it when the
// table has the link's field; candidate gets the path tried.
bool TryLinkFolder(const CDataLink& link, CDbfTable& table, const CString& folder, CString& candidate);
// The key lookup of a Key Value link: 1 found (the key may be completed), 0 not found or no
// table, -1 the choice was cancelled.
int FindKeyRecord(CDataLink& link, CString& key);
// Reads a field of the record found by the link's last lookup.
bool ReadLinkedValue(CDataLink& link, CString& value, const CString& fieldName);
