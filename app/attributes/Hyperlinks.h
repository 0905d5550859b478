// Opening the file an attribute value names (a photo, a document): the link name is resolved
// against the data folder, the attribute's link folder and the device root, and the file is
// opened with the internal image viewer, the platform's default program or the program the
// feature library names. The link button beside a link attribute on the entry form opens the
// link, or fills in the newest file of the link's type when the value is empty.
#pragma once

#include "attributes/CIconButton.h"

#include "core/CString.h"

#include <functional>
#include <utility>

class CAttributeDef;
class CHyperlinkSettings;

struct CHyperlinkEnvironment
{
    // The data folder (a handheld path ending with a separator); default: the application's.
    std::function<CString()> dataFolder;
    // Whether the imaging library reads this extension (without the dot), and the internal
    // viewer: true when the image opened and was shown (modally).
    std::function<bool(const CString& extension)> isImageExtension;
    std::function<bool(const CString& path)> showImage;
    // The platform's "open" of a document, waiting until the program ends.
    std::function<bool(const CString& path)> openWithShell;
    // Starts a program with one argument and waits until it ends; false when it cannot start.
    std::function<bool(const CString& program, const CString& argument)> runProgram;
};
CHyperlinkEnvironment& HyperlinkEnvironment();

// Opens a link (browse: an empty link is filled with the newest file of the link's type, and
// nothing is opened). True when a file was opened or a name filled in.
bool OpenHyperlink(const CHyperlinkSettings& settings, CString& link, bool browse);
// The first existing candidate of the link name: in the data folder, in the link folder below the
// data folder, below its parent and below the root, then at the root; false when there is none.
bool ResolveHyperlink(const CHyperlinkSettings& settings, const CString& name, CString& path);
// Whether a file is a program (refused as a link target).
bool IsProgramFile(const CString& path);

// The link button of a link attribute's row. It keeps no definition: at each tap it asks for the
// attribute's definition as the library holds it then (null: gone, and the one asked has said so).
class CHyperlinkButton : public CIconButton
{
public:
    CHyperlinkButton(std::function<const CAttributeDef*()> definition, CWnd* valueControl)
        : m_Definition(std::move(definition)), m_pValueControl(valueControl)
    {
    }
    // Opens the link of the value control's text (filled in when empty).
    void OnClicked();
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    std::function<const CAttributeDef*()> m_Definition;
    CWnd* m_pValueControl;
};
