// What the basemap user interface needs from the rest of the program, behind one small interface
// that the program replaces at start-up (SetBasemapUiServices): the folders, the text-file
// encoding, the build date written into theme files, the saving of the basemap configuration and
// the update hints. Until the program installs its services every call fails loudly.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

// The profile section where the basemap dialogs keep their last choices.
inline constexpr wchar_t kPersist[] = L"Persist";

// Update hints raised by the basemap user interface.
constexpr UINT kHintLegendChanged = 34;

class CBasemapUiServices
{
public:
    virtual ~CBasemapUiServices() = default;

    // The application data folder (where theme files are offered and saved), with a closing
    // separator.
    virtual CString GetDataFolder() = 0;
    // The program's folder (where "usersymbols.dat" lies), with a closing separator.
    virtual CString GetProgramFolder() = 0;
    // 1 = Unicode text files.
    virtual int GetFileEncoding() = 0;
    // The program's build date ("Sep 13 2010").
    virtual CString GetBuildDate() = 0;
    // Saves the application's basemap configuration file after a theme edit.
    virtual void SaveBasemapConfig() = 0;
    // Raises an update hint to every listener.
    virtual void RaiseHint(UINT hint, LPARAM data) = 0;
    // Asks for a file to open or a name to save under; false when the user cancelled. A filter
    // index (1 for the filter's first type) chooses the type shown first and gets the type chosen.
    virtual bool AskOpenFile(const CString& title, const CString& filter, const CString& folder,
                             const CString& proposed, CString& path, int* filterIndex = nullptr) = 0;
    virtual bool AskSaveFile(const CString& title, const CString& filter, const CString& folder,
                             const CString& proposed, const CString& extension, CString& path) = 0;
    // Makes sure a file lies in the application data folder (the program may offer to move it
    // there and update the path); false when it does not and was not moved.
    virtual bool EnsureInDataFolder(CString& path) = 0;
};

// The services installed; before the program installs its own, every call throws.
CBasemapUiServices& BasemapUiServices();
bool BasemapUiServicesInstalled();
// Installs the program's services (not owned); null uninstalls them.
void SetBasemapUiServices(CBasemapUiServices* services);

// The build date of this program as theme files carry it ("Sep 13 2010").
CString BasemapUiBuildDate();
// The open-file (open) or save-file dialog of the basemap interface; false when cancelled. The
// filter index counts from 1.
bool AskBasemapUiFile(bool open, const CString& title, const CString& filter, const CString& folder,
                      const CString& proposed, const CString& extension, CString& path, int* filterIndex);
// Whether the path names a file directly in the folder (which ends with a separator).
bool IsFileInFolder(const CString& path, const CString& folder);

// Registers the program's resources (once): the strings and dialogs of the basemap interface.
void EnsureBasemapUiResources();
