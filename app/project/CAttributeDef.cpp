/*
 * Implements copying an attribute definition, loading its menu items from a text file, and the two
 * modifiers that take part in something shared. Serial bindings subscribe to a port through one
 * process-wide hub, and data links stand in one process-wide list from construction to
 * destruction. Copying transfers settings but neither a subscription nor a place in the list,
 * which lets definitions be copied freely.
 */
#include "project/CAttributeDef.h"

#include "core/Time.h"
#include "geometry/CTextFile.h"
#include "project/CFeatureFile.h"
#include "project/ProjectApp.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <ctime>

CAttributeDef::CAttributeDef()
{
    m_dCreated = static_cast<double>(std::time(nullptr));
}

CAttributeDef::~CAttributeDef()
{
    delete m_pTheme;
}

bool CAttributeDef::operator=(const CAttributeDef* s)
{
    if (!s)
        return false;
    // Without this test, a self-copy would delete the theme below and then read it.
    if (s == this)
        return true;
    m_nKind = s->m_nKind;
    m_strName = s->m_strName;
    m_dMin = s->m_dMin;
    m_dMax = s->m_dMax;
    m_dDefault = s->m_dDefault;
    m_dCurrent = s->m_dCurrent;
    m_nDecimals = s->m_nDecimals;
    m_nUnit = s->m_nUnit;
    m_dIncrement = s->m_dIncrement;
    m_dLast = s->m_dLast;
    m_nMaxLength = s->m_nMaxLength;
    m_strCodeAttribute = s->m_strCodeAttribute;
    m_strDefault = s->m_strDefault;
    m_dReserved = s->m_dReserved;
    m_dDateMin = s->m_dDateMin;
    m_dDateMax = s->m_dDateMax;
    m_dDefaultDate = s->m_dDefaultDate;
    m_dCreated = s->m_dCreated;
    // A failure returns before the layouts, links and theme are reached, so those keep their old
    // values while the members above are already the source's.
    if (!m_Items.CopyFrom(&s->m_Items))
        return false;
    m_Layout1 = s->m_Layout1;
    m_Layout2 = s->m_Layout2;
    m_nReserved2 = s->m_nReserved2;
    m_DataLink = s->m_DataLink;
    m_Hyperlink = s->m_Hyperlink;
    m_SerialInput = s->m_SerialInput;
    m_bContinuousSerial = s->m_bContinuousSerial;
    m_bRequired = s->m_bRequired;
    delete m_pTheme;
    // Each definition deletes its own theme, so the pointer must not be shared.
    m_pTheme = s->m_pTheme ? new CThemeSettings(*s->m_pTheme) : nullptr;
    m_strNmeaMnemonic = s->m_strNmeaMnemonic;
    m_nNmeaField = s->m_nNmeaField;
    m_strNmeaDelimiter = s->m_strNmeaDelimiter;
    m_strCurrent = s->m_strCurrent;
    m_dLastDate = s->m_dLastDate;
    m_dCurrentDate = s->m_dCurrentDate;
    m_nControlId = s->m_nControlId;
    m_bAutomaticFlag = s->m_bAutomaticFlag;
    m_nNmeaHandling = s->m_nNmeaHandling;
    m_nNmeaSeconds = s->m_nNmeaSeconds;
    m_bNmeaEnabled = s->m_bNmeaEnabled;
    return true;
}

namespace
{
// Comma-separated tokens of a line, trimmed and unescaped.
std::vector<CString> MenuTokens(const CString& line)
{
    std::vector<CString> out;
    int start = 0;
    const int n = line.GetLength();
    // The <= yields a last empty token after a trailing comma and one for an empty line: "A,"
    // gives "A" and "". The result therefore always has an element 0, which LoadMenuFile relies
    // on.
    while (start <= n)
    {
        int comma = line.Find(L',', start);
        if (comma < 0)
            comma = n;
        CString token = line.Mid(start, comma - start);
        token.Trim();
        // Done after the split, so an unescaped comma cannot cut a token in two.
        CFeatureFile::UnescapeCommas(token);
        out.push_back(token);
        start = comma + 1;
    }
    return out;
}

// Exact, case-sensitive match; the first of equal names wins. An empty or unknown name falls back
// to 0, even for an empty tree, so 0 does not prove that an item exists.
int IndexOf(const CMenuItemTree& tree, const CString& name)
{
    if (name.IsEmpty())
        return 0;
    for (size_t i = 0; i < tree.m_Items.size(); ++i)
        if (tree.m_Items[i]->m_strName == name)
            return static_cast<int>(i);
    return 0;
}
} // namespace

bool CAttributeDef::LoadMenuFile(const CString& fileName)
{
    if (fileName.IsEmpty())
        return false;
    CString path = GetProjectApp().m_strDataFolder;
    if (!path.IsEmpty() && path.Right(1) != L"\\")
        path += L"\\";
    path += fileName;
    CTextFile file;
    // Leaves before Clear, so the present items survive a file that cannot be opened.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return false;
    // Saved ahead of Clear; a source name already set wins over the file being loaded.
    const CString source = m_Items.m_strSourceFile;
    m_Items.Clear();
    m_Items.m_strSourceFile = source.IsEmpty() ? fileName : source;
    CString line;
    CString defaultItem;
    if (file.ReadString(line))
    {
        // The first line names the default item; its index can be found only after the items are
        // read.
        defaultItem = MenuTokens(line)[0];
        while (file.ReadString(line))
        {
            // A row holds the item, its default sub-item, then the sub-items:
            // "Oak,Tall,Short,Tall" gives Oak with Short and Tall and default index 1. A row with
            // an empty first token ends the list, and an empty token ends the sub-items.
            std::vector<CString> tokens = MenuTokens(line);
            if (tokens[0].IsEmpty())
                break;
            auto* item = new CMenuItemNode(tokens[0]);
            m_Items.m_Items.push_back(item);
            const CString defaultSub = tokens.size() > 1 ? tokens[1] : CString();
            for (size_t i = 2; i < tokens.size() && !tokens[i].IsEmpty(); ++i)
                item->m_SubItems.m_Items.push_back(new CMenuItemNode(tokens[i]));
            item->m_SubItems.m_nCount = item->m_SubItems.GetItemCount();
            item->m_SubItems.m_nDefault = IndexOf(item->m_SubItems, defaultSub);
            item->m_SubItems.m_nWorking = item->m_SubItems.m_nDefault;
        }
    }
    file.Close();
    m_Items.m_nCount = m_Items.GetItemCount();
    m_Items.m_nDefault = IndexOf(m_Items, defaultItem);
    m_Items.m_nWorking = m_Items.m_nDefault;
    return true;
}

// Returns a reference to the pointer, so the component running the ports installs itself by
// assignment. Null until then.
ISerialInputHub*& CSerialInputBinding::Hub()
{
    static ISerialInputHub* hub = nullptr;
    return hub;
}

CSerialInputBinding& CSerialInputBinding::operator=(const CSerialInputBinding& other)
{
    if (this == &other)
        return *this;
    m_bUsePort1 = other.m_bUsePort1;
    m_bUsePort2 = other.m_bUsePort2;
    for (int i = 0; i < 2; ++i)
    {
        m_strDelimiters[i] = other.m_strDelimiters[i];
        m_strStartsWith[i] = other.m_strStartsWith[i];
        m_nField[i] = other.m_nField[i];
        m_strPortValue[i] = other.m_strPortValue[i];
    }
    // The target and the subscriptions stay with the object that has them.
    return *this;
}

bool CSerialInputBinding::IsEqual(const CSerialInputBinding& o) const
{
    for (int i = 0; i < 2; ++i)
        if (m_strDelimiters[i] != o.m_strDelimiters[i] || m_strStartsWith[i] != o.m_strStartsWith[i] ||
            m_nField[i] != o.m_nField[i])
            return false;
    return m_bUsePort1 == o.m_bUsePort1 && m_bUsePort2 == o.m_bUsePort2;
}

void CSerialInputBinding::Activate(CWnd* target)
{
    const int port = m_bUsePort1 ? 0 : m_bUsePort2 ? 1 : -1;
    ISerialInputHub* hub = Hub();
    if (port < 0 || !hub)
        return;
    // Set before the active test, so activating again redirects values to a new window without
    // subscribing twice.
    m_pTarget = target;
    if (m_bActive[port])
        return;
    // The active flag and the list membership change together.
    m_bActive[port] = hub->Subscribe(this, port);
}

void CSerialInputBinding::Deactivate()
{
    // Goes by the active flags, not the port settings, which may have changed since the
    // subscription was made.
    for (int port = 0; port < 2; ++port)
    {
        if (!m_bActive[port])
            continue;
        m_bActive[port] = false;
        if (ISerialInputHub* hub = Hub())
            hub->Unsubscribe(this, port);
    }
}

void CSerialInputBinding::OnPortLine(int port, const CString& value)
{
    if (port == 0 ? !m_bUsePort1 : !m_bUsePort2)
        return;
    m_strPortValue[port & 1] = value;
    // The value is kept even when no window can show it. IsWindow covers a destroyed window, but
    // the CWnd object itself must still exist.
    if (m_pTarget && ::IsWindow(m_pTarget->GetSafeHwnd()))
        m_pTarget->SetWindowText(value);
}

namespace
{
// Never destroyed: links of static objects may unregister after every other static is gone.
std::vector<CDataLink*>& LinkList()
{
    static auto* links = new std::vector<CDataLink*>;
    return *links;
}

CString FileNamePart(const CString& path)
{
    // Takes the later of both separators; with neither, -1 + 1 = 0 returns the whole text.
    const int slash = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return path.Mid(slash + 1);
}
} // namespace

void CDataLink::Register()
{
    std::vector<CDataLink*>& links = LinkList();
    m_nListSlot = links.size();
    links.push_back(this);
}

CDataLink::CDataLink()
{
    Register();
}

CDataLink::CDataLink(const CDataLink& other)
{
    Register();
    *this = other;
}

CDataLink& CDataLink::operator=(const CDataLink& other)
{
    m_strDatabase = other.m_strDatabase;
    m_strField = other.m_strField;
    m_nMode = other.m_nMode;
    m_bPartial = other.m_bPartial;
    m_bFirst = other.m_bFirst;
    m_nReserved = other.m_nReserved;
    m_nFoundRecord = other.m_nFoundRecord;
    return *this;
}

CDataLink::~CDataLink()
{
    // The last link takes this one's place: a library of thousands of definitions is freed in
    // time proportional to its size, in whatever order its links were made.
    std::vector<CDataLink*>& links = LinkList();
    if (m_nListSlot < links.size() && links[m_nListSlot] == this)
    {
        CDataLink* last = links.back();
        // With A, B, C and B leaving, C moves to slot 1 and the list becomes A, C. If this link is
        // itself the last, it is written onto itself and then popped.
        links[m_nListSlot] = last;
        last->m_nListSlot = m_nListSlot;
        links.pop_back();
    }
}

const std::vector<CDataLink*>& CDataLink::AllLinks()
{
    // The order changes as links are destroyed. Making or destroying a link alters this same
    // vector, so do neither while iterating over it.
    return LinkList();
}

bool CDataLink::IsEqual(const CDataLink& o) const
{
    // Flags are compared as true or false, so 1 equals 2.
    return m_strDatabase == o.m_strDatabase && m_strField == o.m_strField && m_nMode == o.m_nMode &&
           (m_bPartial != 0) == (o.m_bPartial != 0) && (m_bFirst != 0) == (o.m_bFirst != 0);
}

CString CDataLink::GetModeMark() const
{
    return m_nMode == ModeKeyValue ? CString(L"* ") : m_nMode == ModeLinkedValue ? CString(L"@ ") : CString();
}

CString CDataLink::GetDescription() const
{
    if (m_nMode == ModeNone)
        return L"<None>";
    // A Key Value link to C:\Maps\trees.dbf, field NAME, reads "* trees.dbf:NAME".
    return GetModeMark() + FileNamePart(m_strDatabase) + L":" + m_strField;
}

void CDataLink::RepointAll(const CString& oldPath, const CString& newPath)
{
    // Only file names are compared, so an old path D:\Old\TREES.DBF also matches a link to
    // C:\Maps\trees.dbf. Mode, field and the record found stay as they are.
    CString oldName = FileNamePart(oldPath);
    oldName.Trim();
    for (CDataLink* link : LinkList())
    {
        CString name = FileNamePart(link->m_strDatabase);
        name.Trim();
        if (name.CompareNoCase(oldName) == 0)
            link->m_strDatabase = newPath;
    }
}
