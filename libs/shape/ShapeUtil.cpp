#include "shape/ShapeUtil.h"

#include "core/FileApi.h"
#include "ui/MessageBox.h"

namespace ShapeUtil
{
CString ShapeBasePath(const CString& strPath)
{
    const std::wstring& path = strPath.Str();
    const size_t sep = path.find_last_of(L"\\/");
    const size_t nameStart = sep == std::wstring::npos ? 0 : sep + 1;
    const size_t dot = path.rfind(L'.');
    // A dot counts when it lies in the file name and is not the path's first character.
    if (dot != std::wstring::npos && dot > 0 && dot >= nameStart)
        return CString(path.substr(0, dot + 1));
    return CString(path + L".");
}

bool IsWritableFile(const CString& strPath)
{
    const DWORD attributes = GetFileAttributesW(strPath);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

void ShapeMessageBox(LPCTSTR text)
{
    MessageBox(nullptr, text, nullptr, MB_OK);
}
} // namespace ShapeUtil
