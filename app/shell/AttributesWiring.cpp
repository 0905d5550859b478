// The program's side of the attribute form's neighbours: hyperlinked documents (the data folder,
// the internal image viewer and the system's "open"), the folders of linked
// tables, and the user serial ports
// (the GPS port they may share, the cable prompts, the window the lines go to, the trace folder).
#include "shell/COrvaFieldApp.h"

#include "attributes/DataLinks.h"
#include "attributes/Hyperlinks.h"
#include "attributes/SerialInput.h"
#include "basemapui/CImageDialogs.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/CStackDialog.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "imaging/CImage.h"
#include "project/ProjectApp.h"
#include "res/BasemapUiRes.h"

#include "core/DevicePath.h"

#include <filesystem>
#include <memory>

namespace
{
CString DataFolder()
{
    COrvaFieldApp* app = GetOrvaApp();
    return app ? app->m_DataFolder : GetProjectApp().m_strDataFolder;
}
} // namespace

void InstallAttributesServices()
{
    CHyperlinkEnvironment& links = HyperlinkEnvironment();
    links.dataFolder = DataFolder;
    links.isImageExtension = [](const CString& extension) { return CImage::IsImageExtension(extension); };
    // The internal viewer: the Image Preview dialog on the image, which counts as shown also when
    // the image cannot be read. Then nothing is shown, unless the decoding library said why it
    // refused the file (an ECW image, which has no decoder here): that reason is shown.
    links.showImage = [](const CString& path)
    {
        CString reason;
        std::unique_ptr<CImage> image(
            CImage::OpenImage(path, ForwardTransParams, InverseTransParams, reason));
        if (image)
        {
            CImagePreviewDlg dlg(image.get(), GetFileNameFromPath(path), IDD_IMAGE_PREVIEW_LINK,
                                 CStackDialog::GetTopDialog());
            dlg.DoModal();
        }
        else if (!reason.IsEmpty())
            ShowMessage(reason + L":\n" + path, MB_OK);
        return true;
    };
    // A document opens with the program the settings give for its kind (never started itself).
    links.openWithShell = [](const CString& path)
    {
        CProjectApp& project = GetProjectApp();
        std::filesystem::path host;
        if (!project.openDocument || !DevicePath::ToHost(path, host))
            return false;
        return project.openDocument(CString(DevicePath::Utf8ToWide(host.string()).c_str()),
                                    GetFileExtension(path));
    };
    // A feature selected on the map opens its link as the entry form's link button does.
    GetProjectApp().openHyperlink = [](const CHyperlinkSettings& settings, const CString& link)
    {
        CString name = link;
        return OpenHyperlink(settings, name, false);
    };
    // Linked tables are looked for in the data folder, then in the program folder.
    CDataLinkEnvironment& dataLinks = DataLinkEnvironment();
    dataLinks.dataFolder = DataFolder;
    dataLinks.programFolder = []
    {
        COrvaFieldApp* app = GetOrvaApp();
        return app ? app->m_ProgramFolder : CString();
    };

    CSerialInputEnvironment& serial = SerialInputEnvironment();
    serial.gpsPort = []
    {
        COrvaFieldApp* app = GetOrvaApp();
        return app ? app->m_ReceiverPort : 0;
    };
    serial.noGps = []
    {
        COrvaFieldApp* app = GetOrvaApp();
        return !app || app->m_NoGps;
    };
    serial.showMessageDontAsk = [](const CString& text) { return ShowMessageDontAskTicked(text); };
    serial.notifyWindow = []() -> HWND { return AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr; };
    serial.traceFolder = DataFolder;
}
