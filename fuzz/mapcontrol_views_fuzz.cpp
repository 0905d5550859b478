// The saved map views file: the input is the file, loaded as the Saved Views dialog loads it (the
// INI form, else the older comma-separated form), then looked up, merged, a view added and
// removed, and written back and loaded again. Messages are counted instead of shown. Each input
// has a device root of its own.
#include "FreshRoot.h"

#include "mapcontrol/CSavedViews.h"

#include "core/DevicePath.h"
#include "foundation/FileHelpers.h"
#include "foundation/tests/TestServiceDefaults.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A damaged file is reported through the foundation's message box, which the program would
    // install: the test defaults (no boxes) stand in for it here.
    static const bool installed = (InstallTestServiceDefaults(), true);
    (void)installed;
    if (size > (1u << 18))
        return 0;
    static int messages = 0;
    CSavedViewsFile::s_showMessage = [](const CString&, UINT) { ++messages; };
    const FreshRoot root("mapcontrol_views");
    // The same bytes as the file and as the older form's file of the program folder, which is
    // read when the INI form is not there.
    CString folder = GetProgramFolder();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\')
        folder += L"\\";
    std::filesystem::path older;
    if (DevicePath::ToHost(folder + L"views.ini", older))
        std::filesystem::create_directories(older.parent_path());
    for (const std::filesystem::path& path : {root.Path() / "views.ini", older})
    {
        if (path.empty())
            continue;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CSavedViewsFile file;
    if (!file.Load(L"\\views.ini"))
        return 0;
    CStringArray names;
    file.GetNames(names);
    for (INT_PTR i = 0; i < names.GetSize() && i < 64; ++i)
        file.Find(names[i]);
    CSavedViewsFile copy;
    copy.Merge(file);
    CString name;
    file.NextDefaultName(name);
    CBoundingBox box;
    box.Set(-2.1, -2.0, 0.7, 0.8);
    file.Add(box, name);
    file.Remove(names.GetSize() > 0 ? names[0] : name);
    if (file.Write(L"\\again.ini"))
    {
        CSavedViewsFile again;
        again.Load(L"\\again.ini");
    }
    return 0;
}
