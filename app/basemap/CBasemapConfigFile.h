// The basemap configuration file (".bmc"): the background images and the vector layers of the
// basemap with every display setting and theme, as an INI-style text file in the storage folder.
//
// Sections are numbered consecutively: an image index without an image takes no number, so the
// reader, which stops at the first missing number, reads every image that was written. The number
// of theme classes read is bounded by the class keys present in the file.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"

class CBasemap;

class CBasemapConfigFile
{
public:
    CBasemapConfigFile() = default;
    virtual ~CBasemapConfigFile() = default;

    void Attach(CBasemap* basemap, const CString& name)
    {
        m_Basemap = basemap;
        m_Name = name;
    }
    bool Write();
    bool Read(bool withImages);
    bool RewriteUnpacked(const CString& path, const CString& folder, const CStringArray& oldNames,
                         const CStringArray& newNames, bool resetDisplay, bool resetColours);

    // The full path of the configuration: the storage folder followed by the name.
    CString GetPath() const;

private:
    CBasemap* m_Basemap = nullptr;
    CString m_Name;
};

// Reads an APM map file (folder + name): its shapefile data sets become layers, its JPEG 2000 data
// sets background images. False when the file is missing (with a message) or cannot be read.
bool ReadApmMapFile(CBasemap* basemap, const CString& folder, const CString& name);
