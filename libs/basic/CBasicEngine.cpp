/*
 * Runs scripts written in a BASIC dialect by walking their text directly, with no syntax tree
 * built first. ExecuteProgram loads a script into m_strProgram, lets Decrypt replace it where
 * needed, and then alternates between get_token, which reads at m_nPos, and Exec_command, which
 * carries out one statement. Statements and expressions share that position and the current token
 * (m_strToken, m_nTokenType, m_nCommand), so each routine must leave them where its caller
 * expects. Expressions descend from get_exp through level2 to level6 and primitive, one level per
 * operator precedence. Errors go through ReportError, where Cancel throws an exception that ends
 * the script, while m_bStop and m_bHalt end a run without one.
 */
#include "basic/CBasicEngine.h"

#include "basic/CBlowFish.h"
#include "basic/CScriptSerialPort.h"
#include "basic/CTextFile.h"
#include "core/CFile.h"
#include "core/CodePage.h"
#include "core/Resources.h"
#include "ui/GdiApi.h"
#include "ui/MessageBox.h"
#include "ui/Sound.h"

#include <cmath>
#include <cstring>
#include <new>
#include <ctime>
#include <cwchar>
#include <mutex>

std::unordered_map<std::wstring, CFuncDesc>& BasicExtFunctionTable();

namespace
{
// Expressions and calls nested deeper than this end with an error (the native stack is finite).
constexpr int kMaxDepth = 600;
// Longest text an operation may build (characters).
constexpr std::size_t kMaxText = 4u * 1024u * 1024u;
// Largest script file loaded.
constexpr ULONGLONG kMaxProgram = 64u * 1024u * 1024u;

// The numbers are the codes passed to ReportError, which loads the text by that number, so
// changing one here means changing each call that uses it.
const ORVA_STRING_ENTRY kMessages[] = {
    {1, L"Syntax error"},
    {2, L"Unbalanced parens"},
    {3, L"No expression present"},
    {4, L"Expected: ="},
    {5, L"Not a variable"},
    {6, L"Lable table full"},
    {7, L"Duplicate label"},
    {8, L"Undefined label"},
    {9, L"Expected: THEN"},
    {10, L"Expected: TO"},
    {11, L"Too many nested FOR loops"},
    {12, L"NEXT without FOR"},
    {13, L"Too many nested GOSUBs"},
    {14, L"Incorrect location of the RETURN statement"},
    {15, L"Illegal arithmetic operator"},
    {16, L"Source file is empty"},
    {17, L"Not enough memory to load source file"},
    {18, L"Unexpected operator"},
    {19, L"Return value of the function is not defined"},
    {20, L"ENDFUNCTION statement is missing"},
    {21, L"Undefined function name"},
    {22, L"Incorrect function call"},
    {23, L"Incorrect function definition"},
    {24, L"Incorrect number of function parameters"},
    {25, L"Incorrect external library name"},
    {26, L"Incorrect external function name"},
    {27, L"Duplicate function definition"},
    {28, L"Function declaration found in main program code"},
    {29, L"Invalid keyword "},
    {30, L"Attempting to use variable that is not initialized"},
    {31, L"Invalid argument type"},
    {32, L"Incorrect array size"},
    {33, L"Invalid field name"},
    {34, L"Field name does not exists in data structure"},
    {35, L"Undefined array variable"},
    {36, L"Array index is out of bounds"},
    {37, L"Undefined variable"},
    {38, L"Incorrect assignment operator. Can't assign array to a varaible."},
    {39, L"Incorrect assignment operator. Can't assign variable to an array."},
    {40, L"Unsupported keyword"},
    {41, L"Unsupported dialog control name."},
    {42, L"Dialog creating error"},
    {43, L"No active dialogs open"},
    {44, L"Incorrect control ID"},
    {45, L"Incorrect parameter"},
    {46, L"File number is out of valid range"},
    {47, L"File does not exist"},
    {48, L"OK"},
    {49, L"Invalid file handle"},
    {50, L"OrvaBasic unrecoverable error"},
    {51, L"File I/O Error. Actual number of bytes is different than requested."},
    {52, L"File is not open in text mode.\nCan't perform operation."},
    {53, L"Run-time file I/O error."},
    {54, L"\"While\" keyword is missing."},
    {55, L"Illegal NEXT statement."},
    {56, L"ELSE or ENDIF statement is missing"},
    {57, L"Invalid dBase file handle"},
    {58, L"True"},
    {59, L"False"},
};

// The initializer of the static runs once, on the first call, so the string table is registered a
// single time however many engines are created.
HMODULE LibraryModule()
{
    static HMODULE module = []
    {
        HMODULE m = AfxRegisterModule(L"orvabasic");
        AfxRegisterStringTable(m, kMessages, sizeof(kMessages) / sizeof(kMessages[0]));
        return m;
    }();
    return module;
}

// The numbers are the cases of DispatchCommand. 10 and 11 must stay unused here, because get_token
// sets them for a line end and for the end of the text. Keys are lower case, so a word has to be
// lowered before it is looked up.
const std::unordered_map<std::wstring, int>& CommandTable()
{
    static const std::unordered_map<std::wstring, int> table = {
        {L"print", 1},         {L"if", 2},         {L"do", 3},          {L"loop", 4},
        {L"then", 5},          {L"for", 6},        {L"next", 7},        {L"to", 8},
        {L"goto", 9},          {L"return", 13},    {L"end", 14},        {L"stop", 14},
        {L"else", 15},         {L"endif", 16},     {L"dim", 17},        {L"function", 18},
        {L"endfunction", 19},  {L"sub", 20},       {L"endsub", 21},     {L"declare", 22},
        {L"dialog", 23},       {L"enddialog", 24}, {L"include", 25},    {L"library", 26},
        {L"rem", 27},          {L"map", 28},       {L"call", 29},       {L"run", 30},
        {L"runexe", 31},       {L"open", 32},      {L"close", 33},      {L"type", 34},
        {L"endtype", 35},      {L"event", 36},     {L"throw", 37},      {L"watch", 38},
        {L"closedialog", 39},  {L"alter", 40},     {L"endalter", 41},   {L"global", 42},
        {L"stayresident", 43}, {L"playsound", 44}, {L"timerstart", 45}, {L"timerstop", 46},
        {L"setfocus", 47},     {L"page", 48},      {L"endpage", 49},    {L"propertysheet", 50},
        {L"encrypt", 51},
    };
    return table;
}

// get_token looks here last, after labels, commands, calls and dotted names. A word in this table
// therefore can't serve as a plain variable name: value alone is keyword 45, while value( is read
// as a function call.
const std::unordered_map<std::wstring, int>& KeywordTable()
{
    static const std::unordered_map<std::wstring, int> table = {
        {L"alias", 1},          {L"as", 2},
        {L"while", 3},          {L"lib", 4},
        {L"byval", 5},          {L"integer", 6},
        {L"double", 7},         {L"float", 8},
        {L"char", 9},           {L"string", 10},
        {L"unicode", 11},       {L"title", 14},
        {L"calling", 15},       {L"control", 16},
        {L"button", 17},        {L"edittext", 18},
        {L"checkbox", 19},      {L"listbox", 20},
        {L"okbutton", 21},      {L"statictext", 22},
        {L"bitmap", 23},        {L"groupbox", 24},
        {L"multilistbox", 25},  {L"datetime", 26},
        {L"editmultiline", 27}, {L"cancelbutton", 28},
        {L"combobox", 29},      {L"editnumber", 30},
        {L"radiogroup", 31},    {L"treeview", 32},
        {L"font", 33},          {L"window", 34},
        {L"clear", 35},         {L"create", 36},
        {L"input", 37},         {L"output", 38},
        {L"append", 39},        {L"remove", 40},
        {L"oninit", 41},        {L"onexit", 42},
        {L"show", 43},          {L"enable", 44},
        {L"value", 45},         {L"selection", 46},
        {L"text", 47},          {L"menuitem", 48},
        {L"position", 49},      {L"sliderhorz", 50},
        {L"slidervert", 51},    {L"tabcontrol", 52},
    };
    return table;
}

inline bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

// A zero character counts as a line end too, so a scan to the end of a line also stops at a zero
// inside the text.
inline bool IsLineEnd(wchar_t c)
{
    return c == L'\n' || c == L'\r' || c == 0;
}

// The dot is left out on purpose of the scan: 3.14 and rec.field each stay one token, and
// get_token splits the latter itself. Zero is set separately because the loop stops at the
// terminator before marking it.
struct CDelimiterTable
{
    bool is[128] = {};
    CDelimiterTable()
    {
        for (const wchar_t* p = L" ;,+-<>/*%^=()[]~:!'@&{}|?$\t\n\r"; *p; ++p)
            is[*p] = true;
        is[0] = true;
    }
};

inline bool IsDelimiter(wchar_t c)
{
    static const CDelimiterTable table;
    // The range test has to come before the table access, since the table has only 128 entries;
    // characters beyond ASCII are never delimiters.
    return c >= 0 && c < 128 && table.is[c];
}

inline bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Letters: ASCII letters and the letters of the wider character sets (everything from U+00C0 on
// except the two arithmetic signs of Latin-1); the platform classifies them the same way.
inline bool IsLetter(wchar_t c)
{
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'))
        return true;
    // These three are the Latin-1 letters that lie below U+00C0. An underscore is no letter here,
    // so a name may contain one but can't begin with one.
    if (c == 0xAA || c == 0xB5 || c == 0xBA)
        return true;
    return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

// Characters a string literal may hold: letters, digits, punctuation and white space.
inline bool IsStringChar(wchar_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return true;
    // Line breaks are allowed, so a literal may run over several lines. What is refused are the
    // other control characters, 0x7F and the range 0x80 to 0x9F; such a character ends the
    // literal.
    if (c == L'\t' || c == L'\n' || c == L'\r' || c == 0x0B || c == 0x0C)
        return true;
    return c >= 0xA0;
}

// The result has the length of the input, one character for one. The caller passes the output
// string so that get_token can reuse m_strLower for each word instead of allocating a new one.
void ToLower(const std::wstring& in, std::wstring& out)
{
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        wchar_t c = in[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + 32);
        else if (c >= 0x80)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        out[i] = c;
    }
}

std::wstring Lower(const std::wstring& in)
{
    std::wstring out;
    ToLower(in, out);
    return out;
}

} // namespace

// Size of the field in bytes: the element count times the element width, so three TYPE_SHORT take
// 6. An indirect field holds just a pointer, whatever its count, and an unknown type takes 0.
std::uint32_t CTypeField::Size() const
{
    if (m_bIndirect)
        return static_cast<std::uint32_t>(sizeof(void*));
    std::uint32_t n = static_cast<std::uint32_t>(m_nCount);
    switch (m_nType)
    {
    case TYPE_CHAR:
        return n;
    case TYPE_SHORT:
        return n * 2;
    case TYPE_INTEGER:
    case TYPE_FLOAT:
    case TYPE_STRING:
        return n * 4;
    case TYPE_DOUBLE:
        return n * 8;
    default:
        return 0;
    }
}

// The holder has either a plain file or a text file; the plain one wins if both are set, and the
// result is null if neither is.
CFile* CFileHolder::File() const
{
    return m_pFile ? m_pFile.get() : static_cast<CFile*>(m_pText.get());
}

// ---------------------------------------------------------------------------------------------
// Construction

CBasicEngine::CBasicEngine(COrvaBasic* pOwner) : m_pOwner(pOwner)
{
    // A script started while the program closes runs nothing.
    m_bClosing = AfxIsClosePending() != FALSE;
    // Registers the message texts now, so that ReportError finds them from the first error on.
    LibraryModule();
    BuildFunctionTable();
    m_nLevel = 1;
    // Nothing, True and False are ordinary entries of the variable table; Nothing holds a null
    // object pointer, which primitive refuses with error 31 when a property of it is read.
    CBasicVariable nothing;
    nothing.SetValue(static_cast<IDispatch*>(nullptr));
    m_Variables[L"Nothing"] = std::make_unique<CBasicVariable>(nothing);
    m_Variables[L"True"] = std::make_unique<CBasicVariable>(true);
    m_Variables[L"False"] = std::make_unique<CBasicVariable>(false);
    // The seed has a resolution of one second, so engines created within the same second seed the
    // generator alike.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

// Ends whatever the script left running or open. The engine owns the handles in m_GdiObjects, so
// they are deleted here and must not be deleted elsewhere.
CBasicEngine::~CBasicEngine()
{
    ExecTimerStop();
    COMPortCloseAll();
    FileCloseAll();
    FileFormatCloseAll();
    for (void* font : m_GdiObjects)
        ::DeleteObject(static_cast<HGDIOBJ>(font));
}

// Cuts the engine off from its owner for good. m_bAbandoned is not reset by a later run:
// ExecuteProgram derives m_bHalt from it again and leaves out the OnStop event. Files stay open
// until the destructor closes them.
void CBasicEngine::Abandon()
{
    m_pOwner = nullptr;
    m_bAbandoned = true;
    m_bHalt = true;
    m_bStop = true;
    for (auto& v : m_Variables)
        v.second->RemoveChangeEvent();
    ClearHeld();
    // The interpreter's timer, ports and open dialogs end with it.
    ExecTimerStop();
    COMPortCloseAll();
    EndOpenDialogs();
}

// The milder counterpart of Abandon: the owner pointer stays, and ports and dialogs are not
// touched here. m_bClosing makes Box answer Cancel from now on and keeps later runs halted.
void CBasicEngine::EndForClose()
{
    m_bClosing = true;
    m_bHalt = true;
    m_bStop = true;
    for (auto& v : m_Variables)
        v.second->RemoveChangeEvent();
    m_Held.clear();
    ExecTimerStop();
}

int CBasicEngine::Box(const CString& text, unsigned type)
{
    // While the program closes, a box would end at once as its own Cancel (a Yes/No box as No),
    // which a script reads as an answer: it answers Cancel instead, and the script ends at its
    // next statement.
    if (m_bClosing || AfxIsClosePending())
        return IDCANCEL;
    const int answer = ::MessageBox(nullptr, text, L"OrvaBasic", type);
    // The flag is read again because the program may have begun to close while the box was up; its
    // answer no longer counts then.
    return m_bClosing ? IDCANCEL : answer;
}

// Called once per statement by DispatchCommand. A limit of 0 means no bound; with a limit of 3,
// three statements run and the fourth sets both stop flags and is refused.
bool CBasicEngine::CountStep()
{
    if (m_bHalt)
        return false;
    if (m_nStepLimit && ++m_nSteps > m_nStepLimit)
    {
        m_bHalt = true;
        m_bStop = true;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Errors

void CBasicEngine::ReportError(int nError)
{
    // The size passed to LoadString includes the terminator, so a message can have up to 128
    // characters.
    wchar_t buf[129];
    CString message;
    if (LoadString(LibraryModule(), static_cast<UINT>(nError), buf, 129) > 0)
        message = buf;
    else if (!m_bHalt)
        Box(CString(L"Error loading resource string."), MB_OK);
    // Stored before any box is considered, so the last error is known even if the run is already
    // halted or another error box is up.
    m_strLastError = message + L"\n" + GetCurrentLine();
    if (m_bHalt)
        return; // the run is ending: nobody is asked any more
    // One error box of this interpreter at a time: an error that comes while it is up (from a
    // window of the script that still runs) is kept as the last error and has the effect of OK.
    int answer = IDOK;
    if (!m_ErrorBox.Open([&] { answer = Box(m_strLastError, MB_OKCANCEL | MB_ICONSTOP); }))
        return;
    // OK returns normally, so a caller must itself give up the operation that failed after
    // reporting it. Cancel leaves by exception instead, passing through callers without their
    // remaining code being run; state they must restore has to sit in destructors, as in
    // Exec_command. While the program closes, Box gives the same Cancel.
    if (answer == IDCANCEL)
        AfxThrowUserException();
    // Events that came while the box was up, when no handler is left to deliver them.
    DeliverHeld();
}

// Finds the script line around the reading position. It first steps back over line ends, since the
// tokenizer may already have consumed the one behind the faulty statement. For the text a,
// newline, bc, newline with m_nPos at 5, p starts at 4, moves to 3 and then to the newline at 1, q
// becomes 4, and the result is that newline followed by bc.
CString CBasicEngine::GetCurrentLine()
{
    if (m_strProgram.empty())
        return CString();
    // m_nPos may lie at or beyond the end, so it is clamped to the last character before anything
    // is read.
    std::size_t p = std::min<std::size_t>(m_nPos, m_strProgram.size() - 1);
    while (p > 0 && IsLineEnd(m_strProgram[p]))
        --p;
    while (p > 0 && !IsLineEnd(m_strProgram[p]))
        --p;
    std::size_t q = m_strProgram.find(L'\n', p + 1);
    if (q == std::wstring::npos)
        q = m_strProgram.size();
    if (q - p > 1)
        return CString(m_strProgram.substr(p, q - p));
    return CString();
}

// ---------------------------------------------------------------------------------------------
// Loading and running

bool CBasicEngine::Rewind()
{
    m_nPos = 0;
    m_strToken.clear();
    m_nTokenType = TOK_NONE;
    m_nCommand = 0;
    return true;
}

// Moves only to a position before the closing newline; otherwise it returns false and nothing
// changes. Unlike the overload without arguments it keeps the last token, so the caller has to
// fetch the next one itself.
bool CBasicEngine::Rewind(std::uint32_t pos)
{
    if (pos < m_nEndPos)
    {
        m_nPos = pos;
        return true;
    }
    return false;
}

bool CBasicEngine::ExecuteProgram(const CString& strPath)
{
    ++m_nRunning;
    // The count goes down on each way out, including the early return and an exception.
    struct CRunning
    {
        int& n;
        ~CRunning() { --n; }
    } running{m_nRunning};

    // The statement bound counts per run.
    m_nSteps = 0;
    // Calculated afresh, so a halt caused by the step limit of an earlier run does not carry over,
    // whereas abandoning and closing do.
    m_bHalt = m_bAbandoned || m_bClosing;
    m_strProgram.clear();
    std::string bytes;
    bool loaded = false;
    {
        CFile file;
        if (file.Open(strPath, CFile::modeRead | CFile::shareDenyNone))
        {
            try
            {
                ULONGLONG len = file.GetLength();
                // A larger file is not loaded and ends in error 17. The bound also keeps the
                // length within UINT and int, to which it is cast below.
                if (len <= kMaxProgram)
                {
                    bytes.resize(static_cast<std::size_t>(len));
                    // An empty file counts as loaded without a read. The buffer is then cut to the
                    // bytes really read, so a short read leaves no zero bytes at the end of the
                    // script.
                    UINT got = len ? file.Read(bytes.data(), static_cast<UINT>(len)) : 0;
                    bytes.resize(got);
                    loaded = true;
                }
            }
            catch (CException* e)
            {
                e->Delete();
            }
        }
    }
    if (!loaded)
    {
        ReportError(17);
        return false;
    }
    if (!bytes.empty())
    {
        // The first call only measures, the second converts. With an explicit byte count no
        // terminator is added, so n is exactly the number of characters.
        int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        m_strProgram.resize(static_cast<std::size_t>(n));
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), m_strProgram.data(), n);
    }
    // m_nEndPos refers to this added newline, which makes s[m_nPos] readable even when the
    // tokenizer has reached the end. A file of 10 characters gives m_nLength 11 and m_nEndPos 10.
    m_strProgram += L'\n';
    m_strFileName = strPath;
    m_nPrevTokenType = TOK_DELIMITER;
    m_nLength = static_cast<std::uint32_t>(m_strProgram.size());
    m_nEndPos = m_nLength - 1;

    Decrypt();
    // Decrypt may have put a text of another length in place, so both limits are set again before
    // anything scans it.
    m_nLength = static_cast<std::uint32_t>(m_strProgram.size());
    m_nEndPos = m_nLength - 1;

    try
    {
        // Libraries and labels are handled only now, because they have to be read from the
        // decrypted text, and before the first statement, which may refer to them.
        LoadLibraries();
        LabelsScan();
        m_bStop = false;
        CBasicVarArray args(1, CBasicVariable(strPath));
        EventThrow(CString(L"OnStart"), args);
        // The run ends at an END or STOP statement (m_bStop), at the end of the text (command 11)
        // or on a halt. The token is fetched here, and Exec_command expects it to be the current
        // one.
        while (!m_bStop && m_nCommand != 11 && !m_bHalt)
        {
            BASIC_TOKEN_TYPE t = get_token();
            if (t == TOK_VARIABLE || t == TOK_FIELD || t == TOK_PROPERTY || t == TOK_COMMAND)
                Exec_command();
            else if (t == TOK_DELIMITER || t == TOK_COMMENT || t == TOK_LABEL)
                continue;
            else
            {
                // A number, a string, a call or a keyword can't begin a statement. The loop ends
                // even if the user answers OK, and the OnStop event still follows.
                ReportError(18);
                break;
            }
        }
        if (!m_bAbandoned)
            EventThrow(CString(L"OnStop"), args);
    }
    catch (CUserException* e)
    {
        // Cancel in an error box: the script ends, also when it had made itself resident.
        e->Delete();
        EndAfterCancel();
    }
    catch (const std::bad_alloc&)
    {
        EndAfterNoMemory();
    }
    // True means that the script was loaded and started; it says nothing about errors while it
    // ran.
    return true;
}

// Replaces the program by its plain text if the first token that is not a comment is the word
// encrypt (51). Either way the position is back at the start afterwards, and the return value
// tells whether the text was replaced.
bool CBasicEngine::Decrypt()
{
    Rewind();
    BASIC_TOKEN_TYPE t;
    do
        t = get_token();
    while (t == TOK_COMMENT);
    if (t == TOK_COMMAND && m_nCommand == 51)
    {
        std::string plain;
        ExecEncrypt(plain);
        Rewind();
        // ExecEncrypt returns its whole output buffer, which ends in at least one zero byte. The
        // script is what stands before the first zero.
        std::size_t zero = plain.find('\0');
        if (zero != std::string::npos)
            plain.resize(zero);
        std::wstring text;
        if (!plain.empty())
        {
            int n = MultiByteToWideChar(CP_ACP, 0, plain.data(), static_cast<int>(plain.size()), nullptr, 0);
            text.resize(static_cast<std::size_t>(n));
            MultiByteToWideChar(CP_ACP, 0, plain.data(), static_cast<int>(plain.size()), text.data(), n);
        }
        // The closing newline has to be added again, since get_token relies on it; an empty plain
        // text becomes a program of that newline alone.
        m_strProgram = text + L'\n';
        return true;
    }
    Rewind();
    return false;
}

void CBasicEngine::ExecEncrypt(std::string& plain)
{
    // The cipher text starts three characters after the line end that follows the word.
    FindEOL();
    std::size_t p = static_cast<std::size_t>(m_nPos) + 3;
    std::vector<unsigned char> cipher;
    const std::wstring& s = m_strProgram;
    // The cipher is a list of decimal numbers, one per byte, separated by white space and optional
    // commas. Anything else ends the list, and the bytes gathered so far are used. Only the low 8
    // bits count: 12, 300 gives the bytes 12 and 44.
    while (p < s.size())
    {
        while (p < s.size() && std::iswspace(static_cast<wint_t>(s[p])))
            ++p;
        if (p >= s.size() || !IsDigit(s[p]))
            break;
        long long v = 0;
        bool overflow = false;
        while (p < s.size() && IsDigit(s[p]))
        {
            v = v * 10 + (s[p] - L'0');
            // Tested after each digit, so v can never grow far enough to overflow. A number that
            // is too large ends the whole list and is not added itself.
            if (v > 2147483647LL)
            {
                overflow = true;
                break;
            }
            ++p;
        }
        if (overflow)
            break;
        cipher.push_back(static_cast<unsigned char>(v & 0xFF));
        if (p < s.size() && s[p] == L',')
            ++p;
    }
    unsigned char key[8];
    COrvaBasic::GetScriptKey(key);
    CBlowFish fish;
    fish.Initialize(key, 8);
    DWORD n = static_cast<DWORD>(cipher.size());
    // The buffer starts out as zeros and has one byte more than the decoder needs; this is the
    // zero that Decrypt looks for, also when there is no cipher at all.
    std::vector<unsigned char> out(CBlowFish::GetOutputLength(n) + 1, 0);
    if (n)
        fish.Decode(cipher.data(), out.data(), n);
    plain.assign(reinterpret_cast<const char*>(out.data()), out.size());
}

// ---------------------------------------------------------------------------------------------
// Tokenizer

BASIC_TOKEN_TYPE CBasicEngine::get_token()
{
    // The previous type is saved before the reset. m_strToken is not cleared here: a character
    // that fits no test below gives TOK_NONE with the old text still in it, so callers must check
    // the type before they trust the text.
    m_nPrevTokenType = m_nTokenType;
    m_nTokenType = TOK_NONE;
    m_nKeyword = 0;
    m_nCommand = 0;
    const std::wstring& s = m_strProgram;
    // At the end each further call gives the same answer, an empty token with command 11. Being
    // empty, it makes putback move nothing.
    if (m_nPos >= m_nEndPos)
    {
        m_strToken.clear();
        m_nCommand = 11;
        return m_nTokenType = TOK_DELIMITER;
    }
    while (m_nPos < m_nEndPos && IsBlank(s[m_nPos]))
        ++m_nPos;
    wchar_t c = s[m_nPos];
    if (IsLineEnd(c))
    {
        // Takes one line end character and at most one more, so CR LF is a single token. It is
        // stored as one character, so putback after CR LF lands on the LF, which reads as a line
        // end again.
        if (m_nPos < m_nEndPos)
            ++m_nPos;
        if (IsLineEnd(s[m_nPos]) && m_nPos < m_nEndPos)
            ++m_nPos;
        m_strToken.assign(1, L'\n');
        m_nCommand = 10;
        return m_nTokenType = TOK_DELIMITER;
    }
    if (c == L'#')
    {
        // Stops on the line end without taking it, so the comment is followed by a normal line end
        // token.
        FindEOL();
        m_strToken.clear();
        return m_nTokenType = TOK_COMMENT;
    }
    if (IsDelimiter(c))
    {
        m_strToken.assign(1, c);
        ++m_nPos;
        return m_nTokenType = TOK_DELIMITER;
    }
    if (c == L'"')
    {
        ++m_nPos;
        std::uint32_t start = m_nPos;
        // The literal ends at the closing quote, at a character IsStringChar refuses or at the end
        // of the text; there is no escape for a quote inside. The quotes are not part of the
        // token, for which putback makes up.
        while (m_nPos < m_nEndPos && IsStringChar(s[m_nPos]) && s[m_nPos] != L'"')
            ++m_nPos;
        m_strToken.assign(s, start, m_nPos - start);
        if (m_nPos < m_nEndPos)
            ++m_nPos;
        return m_nTokenType = TOK_STRING;
    }
    if (IsDigit(c))
    {
        std::uint32_t start = m_nPos;
        // Takes everything up to the next delimiter, so 12abc is one number token; primitive uses
        // the leading part that wcstod can read, here 12.
        while (m_nPos < m_nEndPos && !IsDelimiter(s[m_nPos]))
            ++m_nPos;
        m_strToken.assign(s, start, m_nPos - start);
        return m_nTokenType = TOK_NUMBER;
    }
    if (IsLetter(c))
    {
        std::uint32_t start = m_nPos;
        while (m_nPos < m_nEndPos && !IsDelimiter(s[m_nPos]))
            ++m_nPos;
        m_strToken.assign(s, start, m_nPos - start);
        // The character directly behind the word decides its kind, with no blank allowed between.
        // The order matters: a colon makes even a command word a label, and a command word stays a
        // command before a parenthesis, so if( is not taken for a call.
        wchar_t next = s[m_nPos];
        if (next == L':')
        {
            if (m_nPos < m_nEndPos)
                ++m_nPos;
            return m_nTokenType = TOK_LABEL;
        }
        ToLower(m_strToken, m_strLower);
        auto cmd = CommandTable().find(m_strLower);
        if (cmd != CommandTable().end())
        {
            m_nCommand = cmd->second;
            return m_nTokenType = TOK_COMMAND;
        }
        if (next == L'(')
        {
            // An unknown name is still a function token, with m_nFunction 0. The lookup also sets
            // m_strFuncName and m_nFuncPos when it finds the name.
            m_nFunction = LookupFunction(m_strToken, nullptr);
            return m_nTokenType = TOK_FUNCTION;
        }
        // Only the first dot splits the name: a.b.c has the field b.c. It is a field if a
        // structure variable matches and a property otherwise; the value read into scratch is
        // dropped, because only the kind matters here.
        std::size_t dot = m_strToken.find(L'.');
        if (dot != std::wstring::npos)
        {
            m_strField = m_strToken.substr(dot + 1);
            CBasicVariable scratch;
            if (FindStructVariable(m_strToken.substr(0, dot), m_strField, scratch, false))
                return m_nTokenType = TOK_FIELD;
            return m_nTokenType = TOK_PROPERTY;
        }
        auto kw = KeywordTable().find(m_strLower);
        if (kw != KeywordTable().end())
        {
            m_nKeyword = kw->second;
            return m_nTokenType = TOK_KEYWORD;
        }
        m_nIndex = 0;
        return m_nTokenType = TOK_VARIABLE;
    }
    return m_nTokenType = TOK_NONE;
}

// Steps back by the length of the current token, so it works just once and only directly after
// get_token. A string needs 2 more for its quotes: with "ab" starting at 4, m_nPos is 8 and
// returns to 4. The token fields keep their values.
void CBasicEngine::putback()
{
    std::uint32_t n = static_cast<std::uint32_t>(m_strToken.size());
    if (m_nTokenType == TOK_STRING)
        n += 2;
    m_nPos = n > m_nPos ? 0 : m_nPos - n;
}

bool CBasicEngine::FindEOL()
{
    while (m_nPos < m_nEndPos && !IsLineEnd(m_strProgram[m_nPos]))
        ++m_nPos;
    return true;
}

// Skips the rest of the line and any empty lines. On return the first token behind them has
// already been read, or command 11 at the end of the text, so a caller that wants to read it again
// must put it back.
bool CBasicEngine::GoPastEOL()
{
    FindEOL();
    do
        get_token();
    while (m_nCommand == 10);
    return true;
}

int CBasicEngine::LookupCommand(const std::wstring& name) const
{
    auto it = CommandTable().find(Lower(name));
    return it == CommandTable().end() ? 0 : it->second;
}

int CBasicEngine::LookupKeyword(const std::wstring& name) const
{
    auto it = KeywordTable().find(Lower(name));
    return it == KeywordTable().end() ? 0 : it->second;
}

// Returns the function's type number, or 0 if the name is unknown, in which case m_strFuncName and
// pDesc stay as they were. A dotted name is an object method and is not searched for, so it sets
// no position and does not fill pDesc either.
int CBasicEngine::LookupFunction(const std::wstring& name, CFuncDesc* pDesc)
{
    if (name.find(L'.') != std::wstring::npos)
    {
        m_strFuncName = name;
        return FUNC_METHOD;
    }
    std::wstring lower = Lower(name);
    // The external table is searched first, so an entry there hides a function of the same name in
    // m_FunctionTable.
    auto& ext = BasicExtFunctionTable();
    auto it = ext.find(lower);
    const CFuncDesc* found = nullptr;
    if (it != ext.end())
        found = &it->second;
    else
    {
        auto own = m_FunctionTable.find(lower);
        if (own != m_FunctionTable.end())
            found = &own->second;
    }
    if (!found)
        return 0;
    m_strFuncName = found->m_strName.Str();
    m_nFuncPos = found->m_nPosition;
    if (pDesc)
        *pDesc = *found;
    return found->m_nType;
}

// The name is used as the key just as it is, while LookupFunction searches in lower case, so it
// has to arrive in lower case to be found. Built-in functions share the table: reusing one of
// their names is error 27.
bool CBasicEngine::AddFunction(const CFuncDesc& desc)
{
    if (m_FunctionTable.count(desc.m_strName.Str()))
    {
        ReportError(27);
        return false;
    }
    m_FunctionTable.emplace(desc.m_strName.Str(), desc);
    return true;
}

// Many names share one handler, and the number, which LookupFunction returns as the type, tells
// them apart. Names must be in lower case and unique, since emplace ignores a repeated key without
// notice. The table is cleared first, so this has to run before any AddFunction.
void CBasicEngine::BuildFunctionTable()
{
    struct Entry
    {
        const wchar_t* name;
        int type;
        BASIC_BUILTIN_HANDLER handler;
    };
    const Entry entries[] = {
        {L"year", 38, &CBasicEngine::ExecTimeFunc},
        {L"month", 37, &CBasicEngine::ExecTimeFunc},
        {L"day", 39, &CBasicEngine::ExecTimeFunc},
        {L"hour", 40, &CBasicEngine::ExecTimeFunc},
        {L"minute", 41, &CBasicEngine::ExecTimeFunc},
        {L"second", 42, &CBasicEngine::ExecTimeFunc},
        {L"weekday", 36, &CBasicEngine::ExecTimeFunc},
        {L"sin", 1, &CBasicEngine::ExecArithmetics},
        {L"cos", 2, &CBasicEngine::ExecArithmetics},
        {L"tan", 3, &CBasicEngine::ExecArithmetics},
        {L"asin", 9, &CBasicEngine::ExecArithmetics},
        {L"acos", 10, &CBasicEngine::ExecArithmetics},
        {L"atan", 11, &CBasicEngine::ExecArithmetics},
        {L"log", 8, &CBasicEngine::ExecArithmetics},
        {L"log2", 6, &CBasicEngine::ExecArithmetics},
        {L"log10", 7, &CBasicEngine::ExecArithmetics},
        {L"sqr", 5, &CBasicEngine::ExecArithmetics},
        {L"abs", 4, &CBasicEngine::ExecArithmetics},
        {L"rad2dms", 68, &CBasicEngine::ExecArithmetics},
        {L"dms2rad", 69, &CBasicEngine::ExecArithmetics},
        {L"isnan", 13, &CBasicEngine::ExecArithmetics},
        {L"loword", 15, &CBasicEngine::ExecArithmetics},
        {L"hiword", 16, &CBasicEngine::ExecArithmetics},
        {L"swap", 70, &CBasicEngine::ExecArithmetics},
        {L"int", 30, &CBasicEngine::ExecArithmetics},
        {L"max", 31, &CBasicEngine::ExecArithmetics},
        {L"min", 32, &CBasicEngine::ExecArithmetics},
        {L"ubound", 44, &CBasicEngine::ExecArithmetics},
        {L"rand", 93, &CBasicEngine::ExecArithmetics},
        {L"mapset", 17, &CBasicEngine::ExecMapOperation},
        {L"mapget", 18, &CBasicEngine::ExecMapOperation},
        {L"maphas", 19, &CBasicEngine::ExecMapOperation},
        {L"mapremove", 20, &CBasicEngine::ExecMapOperation},
        {L"mapgetkeys", 21, &CBasicEngine::ExecMapOperation},
        {L"mapgetvalues", 22, &CBasicEngine::ExecMapOperation},
        {L"left", 23, &CBasicEngine::ExecStringOperation},
        {L"right", 24, &CBasicEngine::ExecStringOperation},
        {L"mid", 25, &CBasicEngine::ExecStringOperation},
        {L"instr", 26, &CBasicEngine::ExecStringOperation},
        {L"replace", 29, &CBasicEngine::ExecStringOperation},
        {L"lcase", 27, &CBasicEngine::ExecStringOperation},
        {L"ucase", 28, &CBasicEngine::ExecStringOperation},
        {L"len", 12, &CBasicEngine::ExecStringOperation},
        {L"repeat", 34, &CBasicEngine::ExecStringOperation},
        {L"format", 35, &CBasicEngine::ExecStringOperation},
        {L"val", 33, &CBasicEngine::ExecStringOperation},
        {L"str", 43, &CBasicEngine::ExecStringOperation},
        {L"getpath", 61, &CBasicEngine::ExecStringOperation},
        {L"getname", 62, &CBasicEngine::ExecStringOperation},
        {L"fileopendlg", 45, &CBasicEngine::ExecFileDlg},
        {L"filesaveasdlg", 46, &CBasicEngine::ExecFileDlg},
        {L"read", 48, &CBasicEngine::ExecFileOperation},
        {L"write", 49, &CBasicEngine::ExecFileOperation},
        {L"readline", 50, &CBasicEngine::ExecFileOperation},
        {L"readlist", 51, &CBasicEngine::ExecFileOperation},
        {L"writeline", 52, &CBasicEngine::ExecFileOperation},
        {L"filesize", 54, &CBasicEngine::ExecFileOperation},
        {L"seek", 53, &CBasicEngine::ExecFileOperation},
        {L"iseof", 55, &CBasicEngine::ExecFileOperation},
        {L"getfilepos", 56, &CBasicEngine::ExecFileOperation},
        {L"getwindowhandle", 66, &CBasicEngine::ExecWindowHandle},
        {L"copydata", 67, &CBasicEngine::ExecCopyData},
        {L"pointoffset", 65, &CBasicEngine::ExecPointOffset},
        {L"popupmenu", 57, &CBasicEngine::ExecPopupMenu},
        {L"controlvalue", 47, &CBasicEngine::ExecGetControlValue},
        {L"sendmessage", 58, &CBasicEngine::ExecSendMessage},
        {L"ask", 59, &CBasicEngine::ExecAsk},
        {L"findfiles", 60, &CBasicEngine::ExecFindFiles},
        {L"dbfopen", 71, &CBasicEngine::ExecDBFOperation},
        {L"dbfcreate", 72, &CBasicEngine::ExecDBFOperation},
        {L"dbfclose", 73, &CBasicEngine::ExecDBFOperation},
        {L"dbfnumrecords", 79, &CBasicEngine::ExecDBFOperation},
        {L"dbfread", 74, &CBasicEngine::ExecDBFOperation},
        {L"dbfwrite", 75, &CBasicEngine::ExecDBFOperation},
        {L"dbfappend", 76, &CBasicEngine::ExecDBFOperation},
        {L"dbfseek", 77, &CBasicEngine::ExecDBFOperation},
        {L"dbfdelete", 78, &CBasicEngine::ExecDBFOperation},
        {L"dbfnumfields", 80, &CBasicEngine::ExecDBFOperation},
        {L"dbffieldnames", 81, &CBasicEngine::ExecDBFOperation},
        {L"comportopen", 85, &CBasicEngine::ExecComPortOperation},
        {L"comportclose", 86, &CBasicEngine::ExecComPortOperation},
        {L"comportread", 87, &CBasicEngine::ExecComPortOperation},
        {L"comportwrite", 88, &CBasicEngine::ExecComPortOperation},
        {L"createobject", 82, &CBasicEngine::ExecCreateObject},
        {L"getvarstats", 83, &CBasicEngine::ExecGetVarStats},
        {L"garbagecollection", 84, &CBasicEngine::ExecGarbageCollection},
    };
    m_FunctionTable.clear();
    for (const Entry& e : entries)
    {
        CFuncDesc d;
        d.m_strName = e.name;
        d.m_strEntryName = e.name;
        d.m_nType = e.type;
        d.m_nKind = 1;
        d.m_pBuiltin = e.handler;
        m_FunctionTable.emplace(e.name, d);
    }
}

// ---------------------------------------------------------------------------------------------
// Statement dispatch

// Runs one statement. The names its expressions pushed on the expression name stack are only
// read while a call's arguments are being evaluated, so the statement takes them away when it
// ends: otherwise every condition of a loop or of a resident script's handler would add to the
// stack for as long as the script runs. A statement that runs inside an enclosing evaluation (a
// script function called in an argument list) cuts back only to where it began, so the names
// of the enclosing call survive it.
bool CBasicEngine::Exec_command()
{
    // Being a destructor, the clean-up also runs when Cancel in an error box throws. If a call has
    // put 3 names on the stack when an inner statement starts, the mark becomes 3, the stack is
    // cut back to 3 at the end, and the outer mark returns.
    struct CStatementMark
    {
        CBasicEngine& engine;
        std::size_t outer;
        explicit CStatementMark(CBasicEngine& e) : engine(e), outer(e.m_nStatementMark)
        {
            engine.m_nStatementMark = engine.m_NameStack.size();
        }
        ~CStatementMark()
        {
            engine.CutNameStack();
            engine.m_nStatementMark = outer;
        }
    } mark(*this);
    return DispatchCommand();
}

void CBasicEngine::CutNameStack()
{
    if (m_NameStack.size() > m_nStatementMark)
        m_NameStack.resize(m_nStatementMark);
}

bool CBasicEngine::DispatchCommand()
{
    // Each statement passes here, including those in script functions and handlers that use
    // Exec_command, so this is where a halt or the step limit takes hold.
    if (!CountStep())
        return false;
    if (m_nTokenType == TOK_VARIABLE || m_nTokenType == TOK_FIELD || m_nTokenType == TOK_PROPERTY)
    {
        // assignment reads its target from the text itself, so the name that was already fetched
        // has to be returned first.
        putback();
        return assignment();
    }
    if (m_nTokenType != TOK_COMMAND && m_nCommand != 10 && m_nCommand != 11)
        return false;
    switch (m_nCommand)
    {
    case 1:
        return ExecPrint();
    case 2:
        return ExecIf();
    case 15:
        return ExecElse();
    case 3:
        return ExecDoWhile();
    case 4:
        return ExecLoop();
    case 6:
        return ExecFor();
    case 7:
        return ExecNext();
    case 9:
        return ExecGoto();
    case 11:
    case 14:
        // END and STOP have the same effect as reaching the end of the text: only the flag is set,
        // and the loop that fetches statements ends on it.
        m_bStop = true;
        return true;
    case 13:
        return ExecReturn();
    case 17:
        return ExecDim(false);
    case 42:
        return ExecDim(true);
    case 18:
    case 20:
        // Function bodies are not entered by running into them; execution that reaches a FUNCTION
        // or SUB line reports an error.
        ReportError(28);
        return true;
    case 25:
    case 26:
    case 27:
    case 51:
        // These lines have no effect when execution reaches them; the rest of the line is skipped
        // unread.
        FindEOL();
        return true;
    case 29:
        return ExecCall();
    case 32:
        return ExecOpenFile();
    case 33:
        return ExecCloseFile();
    case 34:
        return ExecType();
    case 36:
        return ExecEvent();
    case 37:
        return ExecThrow();
    case 38:
        return ExecWatch();
    case 43:
        m_bResident = true;
        return true;
    case 22:
        return ExecDeclare();
    case 23:
        return ExecDialog();
    case 28:
        return ExecMap();
    case 30:
        return ExecRun(true);
    case 31:
        return ExecRun(false);
    case 39:
        return ExecCloseDialog();
    case 40:
        return ExecAlterControl();
    case 45:
        return ExecTimerStart();
    case 46:
        return ExecTimerStop();
    case 47:
        return ExecSetFocus();
    case 50:
        return ExecPropertySheet();
    case 44:
    {
        // playsound: the WAV file named by the expression plays while the script goes on.
        CBasicVariable sound;
        get_exp(sound);
        CutNameStack();
        ::sndPlaySound(sound.GetStringValue(), SND_ASYNC);
        return true;
    }
    // Words without a case, such as endif (16), do nothing at this point. ExecuteProgram ignores
    // the false and goes on with the next token.
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Expressions

void CBasicEngine::get_exp(CBasicVariable& result)
{
    // Marks where this expression's names begin, which is how primitive knows whether an operand
    // is the first one.
    m_nNameMark = m_NameStack.size();
    get_token();
    // An empty string literal has an empty token as well, so the type has to be checked before the
    // expression is called missing.
    if (m_strToken.empty() && m_nTokenType != TOK_STRING)
    {
        ReportError(3);
        return;
    }
    level2(result);
    // The levels always read one token beyond the expression. It goes back here, so that the
    // caller's next get_token delivers it, for example a comparison operator or THEN.
    putback();
}

// On entry the first token of the operand is current, on return the first token behind it; levels
// 3 to 6 follow the same rule. For 2+3*4 this level holds 2, level3 returns 12 for the rest, and
// the sum is 14. Parentheses come back to this method, which is why the depth is counted here.
void CBasicEngine::level2(CBasicVariable& result)
{
    if (m_nDepth >= kMaxDepth)
    {
        ReportError(1);
        return;
    }
    CNestingGuard guard(m_nDepth);
    level3(result);
    // The type is tested first because a TOK_NONE token leaves the previous text in m_strToken,
    // which could otherwise be taken for an operator. Folding into result inside the loop groups
    // from the left: 10-4-3 is 6-3.
    while (m_nTokenType != TOK_NONE && !m_strToken.empty() &&
           (m_strToken[0] == L'+' || m_strToken[0] == L'-'))
    {
        wchar_t op = m_strToken[0];
        get_token();
        CBasicVariable hold;
        level3(hold);
        ComputeOperation(op, result, hold);
    }
}

// Groups from the left like level2, so 6/3*2 is 2*2, which gives 4.
void CBasicEngine::level3(CBasicVariable& result)
{
    level4(result);
    while (m_nTokenType != TOK_NONE && !m_strToken.empty() &&
           (m_strToken[0] == L'*' || m_strToken[0] == L'/' || m_strToken[0] == L'%'))
    {
        wchar_t op = m_strToken[0];
        get_token();
        CBasicVariable hold;
        level4(hold);
        ComputeOperation(op, result, hold);
    }
}

void CBasicEngine::level4(CBasicVariable& result)
{
    level5(result);
    if (m_nTokenType != TOK_NONE && m_strToken.size() == 1 && m_strToken[0] == L'^')
    {
        // The power calls itself for its right side, so it groups from the right: 2^3^2 is 2^9, or
        // 512. That recursion does not go through level2 and therefore needs a depth check of its
        // own.
        if (m_nDepth >= kMaxDepth)
        {
            ReportError(1);
            return;
        }
        CNestingGuard guard(m_nDepth);
        get_token();
        CBasicVariable hold;
        level4(hold);
        ComputeOperation(L'^', result, hold);
    }
}

// Takes a single sign, and binds it tighter than the power, because level4 calls this method for
// its base: -2^2 is (-2)^2, which gives 4. A minus turns the result into a number.
void CBasicEngine::level5(CBasicVariable& result)
{
    wchar_t op = 0;
    if (m_nTokenType == TOK_DELIMITER && m_strToken.size() == 1 &&
        (m_strToken[0] == L'+' || m_strToken[0] == L'-'))
    {
        op = m_strToken[0];
        get_token();
    }
    level6(result);
    if (op == L'-')
        result.SetValue(-result.GetNumberValue());
}

void CBasicEngine::level6(CBasicVariable& result)
{
    if (m_nTokenType == TOK_DELIMITER && m_strToken.size() == 1 && m_strToken[0] == L'(')
    {
        get_token();
        level2(result);
        if (!(m_nTokenType == TOK_DELIMITER && m_strToken.size() == 1 && m_strToken[0] == L')'))
        {
            ReportError(1);
            return;
        }
        // Moves past the closing parenthesis, so that the operator behind it is current for the
        // calling level.
        get_token();
    }
    else
        primitive(result);
}

void CBasicEngine::primitive(CBasicVariable& result)
{
    switch (m_nTokenType)
    {
    case TOK_VARIABLE:
    {
        // Copied because reading an index overwrites m_strToken. An index is recognized only if
        // the bracket follows the name directly.
        std::wstring name = m_strToken;
        int index = 0;
        bool hasIndex = false;
        if (m_nPos < m_nEndPos && m_strProgram[m_nPos] == L'[')
        {
            get_token();
            if (!GetIndex(index))
            {
                get_token();
                return;
            }
            hasIndex = true;
        }
        // A variable's name is recorded only while nothing has been pushed since get_exp set the
        // mark. In a + b just the name of a goes on the stack; in 1 + a the number has already
        // pushed an empty name, so that of a is left out.
        if (m_NameStack.size() == m_nNameMark)
            m_NameStack.push_back(GetVariableName(name));
        CBasicVariable* var = FindVariable(name);
        // After OK in the error box the result keeps the value it had, and parsing goes on behind
        // the name.
        if (!var)
            ReportError(37);
        else if (!hasIndex)
            result.Set(*var);
        else
        {
            var->SetCurIndex(index);
            result.SetValue(*var);
        }
        get_token();
        return;
    }
    case TOK_FIELD:
    {
        std::size_t dot = m_strToken.find(L'.');
        FindStructVariable(m_strToken.substr(0, dot), m_strToken.substr(dot + 1), result, true);
        get_token();
        return;
    }
    case TOK_PROPERTY:
    {
        const std::size_t dot = m_strToken.find(L'.');
        std::wstring name = m_strToken.substr(0, dot);
        const std::wstring property = m_strToken.substr(dot + 1);
        CBasicVariable* var = FindVariable(name);
        m_NameStack.emplace_back();
        if (!var)
            ReportError(37);
        else if (var->GetType() != VAR_OBJECT || !var->GetObjectValue())
            ReportError(31);
        else
        {
            IDispatch* object = var->GetObjectValue();
            CBasicVariable keep(*var); // the object stays alive while it is asked
            GetObjectProperty(object, property, result);
        }
        get_token();
        return;
    }
    case TOK_NUMBER:
        // Number literals are always doubles; there is no separate integer form at this point.
        result.SetValue(std::wcstod(m_strToken.c_str(), nullptr));
        m_NameStack.emplace_back();
        get_token();
        return;
    case TOK_STRING:
        result.SetValue(CString(m_strToken));
        m_NameStack.emplace_back();
        get_token();
        return;
    case TOK_FUNCTION:
        ExecFunction(result);
        m_NameStack.emplace_back();
        get_token();
        return;
    default:
        // Reached when something that can't be an operand, such as a keyword or a stray operator,
        // stands in its place. No further token is fetched, so this token stays current.
        ReportError(1);
        return;
    }
}

// The left operand's type alone picks the kind of operation, and the right one is converted to it.
// "a" + 1 therefore joins texts, whereas 1 + "a" adds numbers.
void CBasicEngine::ComputeOperation(wchar_t op, CBasicVariable& left, CBasicVariable& right)
{
    switch (left.GetType())
    {
    case VAR_NUMBER:
    {
        double a = left.GetNumberValue();
        ComputeArithmetic(op, a, right.GetNumberValue());
        left.SetValue(a);
        return;
    }
    case VAR_STRING:
        if (op != L'+')
        {
            ReportError(15);
            return;
        }
        {
            CString l = left.GetStringValue();
            CString r = right.GetStringValue();
            // Checked before the joined text is built, so a script that doubles a string in a loop
            // meets an error instead of using up memory. The left operand is unchanged in that
            // case.
            if (static_cast<std::size_t>(l.GetLength()) + static_cast<std::size_t>(r.GetLength()) > kMaxText)
            {
                ReportError(50);
                return;
            }
            left.SetValue(l + r);
        }
        return;
    default:
        ReportError(18);
        return;
    }
}

void CBasicEngine::ComputeArithmetic(wchar_t op, double& x, double y)
{
    switch (op)
    {
    case L'+':
        x += y;
        return;
    case L'-':
        x -= y;
        return;
    case L'*':
        x *= y;
        return;
    case L'/':
        // A zero divisor is no script error: the result is infinity, or NaN for 0/0, as usual for
        // doubles.
        x /= y;
        return;
    case L'%':
        // Works with fractions too and takes the sign of the left operand: 5.5 % 2 is 1.5, and -7
        // % 3 is -7 + 6, so -1.
        x = x - std::trunc(x / y) * y;
        return;
    case L'^':
    {
        if (y == 0)
        {
            x = 1;
            return;
        }
        // The power repeats the multiplication while the counter (y - 1, lowered by one each time)
        // is above 0; very long runs are computed in one step.
        double counter = y - 1;
        // Written as a negation so that a NaN counter leaves here as well.
        if (!(counter > 0))
            return;
        // Gives the number of loop passes in advance, and both branches use the same count. For
        // 2^2.5 the counter is 1.5 and times is 2: the loop multiplies twice and yields 8, and
        // pow(2, 3) would give the same.
        double times = std::ceil(counter);
        if (times <= 100000)
        {
            double r = x;
            for (double c = counter; c > 0; c -= 1)
                r *= x;
            x = r;
        }
        else
            x = std::pow(x, times + 1);
        return;
    }
    default:
        ReportError(15);
        return;
    }
}

// Reads a comparison operator and returns its code: 1 equal, 2 greater, 3 less, 4 not equal, 5
// greater or equal, 6 less or equal, 7 for ~~, and 0 if there is none. The valid spellings overlap
// in kOps, and the place and length of the match identify the operator: "<>" is found at 1 with
// length 2 and gives 4, "=>" at 7 gives 5. Changing the string shifts all these places.
int CBasicEngine::GetLogOperation()
{
    static const std::wstring kOps = L"=<>!=<==>~~";
    if (get_token() != TOK_DELIMITER || m_strToken.empty())
        return 0;
    std::wstring op = m_strToken;
    // The tokenizer delivers delimiters one by one, so a second operator character is joined here.
    // Any other token goes back because it begins the right side, like the minus in a < -1.
    if (get_token() == TOK_DELIMITER && m_strToken.size() == 1 && m_strToken[0] != L'\n' &&
        kOps.find(m_strToken[0]) != std::wstring::npos)
        op += m_strToken;
    else
        putback();
    std::size_t at = kOps.find(op);
    if (at == std::wstring::npos)
        return 0;
    std::size_t len = op.size();
    if (at == 0 && len == 1)
        return 1;
    if (at == 1 && len == 1)
        return 3;
    if (at == 1 && len == 2)
        return 4;
    if (at == 2 && len == 1)
        return 2;
    if (at == 3 && len == 2)
        return 4;
    if (at == 5 && len == 2)
        return 6;
    if (at == 6 && len == 2)
        return 1;
    if (at == 7 && len == 2)
        return 5;
    if (at == 9 && len == 2)
        return 7;
    return 0;
}

// Evaluates one comparison of two expressions. As in ComputeOperation, the left side's type
// decides how both are compared. A missing operator is reported and returns false, which the
// caller can't tell from a condition that isn't met.
bool CBasicEngine::ExecLogicalStatement()
{
    CBasicVariable left;
    get_exp(left);
    int op = GetLogOperation();
    if (op == 0)
    {
        ReportError(1);
        return false;
    }
    CBasicVariable right;
    get_exp(right);
    switch (left.GetType())
    {
    case VAR_NUMBER:
    {
        double a = left.GetNumberValue();
        double b = right.GetNumberValue();
        switch (op)
        {
        case 1:
            return a == b;
        case 2:
            return a > b;
        case 3:
            return a < b;
        case 4:
            return a != b;
        case 5:
            return a >= b;
        case 6:
            return a <= b;
        case 7:
            // ~~ allows for rounding: 0.1 + 0.2 and 0.3 differ by about 5.6e-17, so they match
            // here but not with =. The tolerance is absolute and does not grow with the values.
            return std::fabs(a - b) < 1e-12;
        }
        return false;
    }
    case VAR_STRING:
    {
        std::wstring a = left.GetStringValue().Str();
        std::wstring b = right.GetStringValue().Str();
        // Compares character codes, so case counts and "Z" comes before "a".
        int c = a.compare(b);
        switch (op)
        {
        case 1:
            return c == 0;
        case 2:
            return c > 0;
        case 3:
            return c < 0;
        case 4:
            return c != 0;
        case 5:
            return c >= 0;
        case 6:
            return c <= 0;
        case 7:
            // For texts ~~ asks whether the left one contains the right one: "basic" ~~ "as" is
            // true, the reverse is not.
            return a.find(b) != std::wstring::npos;
        }
        return false;
    }
    default:
        // Other types, such as objects, can't be compared; the condition is false for each
        // operator, not equal included.
        return false;
    }
}
