// What the basemap user interface needs from the rest of the program, behind one small interface
// that the program replaces at start-up (SetBasemapUiServices): the folders, the text-file
// encoding, the build date written into theme files, the saving of the basemap configuration and
// the update hints. The defaults work without the program.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

// Update hints raised by the basemap user interface.
constexpr UINT kHintLegendChanged = 34;

class CBasemapUiServices
{
public:
    virtual ~CBasemapUiServices() = default;

    // The application data folder (where theme files are offered and saved), with a closing
    // separator.
    virtual CString GetDataFolder();
    // The program's folder (where "usersymbols.dat" lies), with a closing separator.
    virtual CString GetProgramFolder() { return L"\\Program Files\\ORVA\\"; }
    // 1 = Unicode text files.
    virtual int GetFileEncoding() { return 1; }
    // The program's build date ("Sep 13 2010").
    virtual CString GetBuildDate();
    // Saves the application's basemap configuration file after a theme edit.
    virtual void SaveBasemapConfig() {}
    // Raises an update hint to every listener (the default broadcasts it).
    virtual void RaiseHint(UINT hint, LPARAM data);
    // Asks for a file to open or a name to save under; false when the user cancelled. A filter
    // index (1 for the filter's first type) chooses the type shown first and gets the type chosen.
    virtual bool AskOpenFile(const CString& title, const CString& filter, const CString& folder,
                             const CString& proposed, CString& path, int* filterIndex = nullptr);
    virtual bool AskSaveFile(const CString& title, const CString& filter, const CString& folder,
                             const CString& proposed, const CString& extension, CString& path);
    // Makes sure a file lies in the application data folder (the program may offer to move it
    // there and update the path); false when it does not and was not moved.
    virtual bool EnsureInDataFolder(CString& path);
};

CBasemapUiServices& BasemapUiServices();
// Installs the program's services (not owned); null restores the defaults.
void SetBasemapUiServices(CBasemapUiServices* services);

// Registers the program's resources (once): the strings and dialogs of the basemap interface.
void EnsureBasemapUiResources();
