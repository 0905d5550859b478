// Statements, control flow, variables, user types, calls and events of the interpreter.
#include "basic/CBasicEngine.h"

#include "ui/MessageBox.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace
{
// Script calls nest less deeply than expressions, so a runaway recursion reports the call depth.
constexpr int kMaxCallDepth = 500;

// Tests for a single-character token. String tokens are excluded, so a literal such as "," in the
// script is not taken for a separator.
bool TokIs(const CBasicEngine& e, wchar_t c)
{
    return e.m_nTokenType != TOK_NONE && e.m_nTokenType != TOK_STRING && e.m_strToken.size() == 1 &&
           e.m_strToken[0] == c;
}

// Reads the next token for a scan over the text; a character that starts no token is stepped
// over so that every scan reaches the end of the program.
BASIC_TOKEN_TYPE ScanToken(CBasicEngine& e)
{
    BASIC_TOKEN_TYPE t = e.get_token();
    if (t == TOK_NONE && e.m_nPos < e.m_nEndPos)
        ++e.m_nPos;
    return t;
}

// ASCII letters are shifted by 32 without asking the locale; characters from 0x80 up go through
// towlower. Event and handler names pass through here on both storing and lookup, which makes them
// independent of case.
std::wstring LowerOf(const std::wstring& in)
{
    std::wstring out(in);
    for (auto& c : out)
        c = (c >= L'A' && c <= L'Z')
                ? static_cast<wchar_t>(c + 32)
                : (c >= 0x80 ? static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))) : c);
    return out;
}

// Keeps the interpreter's token state across a nested run (an event handler started while a
// statement is being read).
struct CTokenState
{
    // The read position is not part of this state: ExecUserFunction pushes it and ExecReturn puts
    // it back.
    std::wstring text;
    BASIC_TOKEN_TYPE type, prev;
    int command, keyword, function;
    explicit CTokenState(const CBasicEngine& e)
        : text(e.m_strToken), type(e.m_nTokenType), prev(e.m_nPrevTokenType), command(e.m_nCommand),
          keyword(e.m_nKeyword), function(e.m_nFunction)
    {
    }
    void Restore(CBasicEngine& e) const
    {
        e.m_strToken = text;
        e.m_nTokenType = type;
        e.m_nPrevTokenType = prev;
        e.m_nCommand = command;
        e.m_nKeyword = keyword;
        e.m_nFunction = function;
    }
};

bool StartsWithLetter(const std::wstring& s)
{
    if (s.empty())
        return false;
    wchar_t c = s[0];
    // 0xD7 and 0xF7 are the multiplication and division signs, which lie in the middle of the
    // accented Latin letters. A digit or an underscore at the start is refused as well.
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Assignment, print, conditions and loops

bool CBasicEngine::assignment()
{
    // Evaluating the index and the value can push names. The stack is cut back to this height at
    // the end, so statements do not pile names up.
    std::size_t mark = m_NameStack.size();
    BASIC_TOKEN_TYPE type = get_token();
    // Type and text of the target are copied now, because the index and the right side are read
    // through the same token fields.
    std::wstring target = m_strToken;
    if (!StartsWithLetter(target))
    {
        ReportError(5);
        return false;
    }
    int index = 0;
    bool hasIndex = false;
    // The bracket is looked for in the program text directly, without reading a token. Only when
    // it is there is it consumed, so that GetIndex starts at the index expression.
    if (m_nPos < m_nEndPos && m_strProgram[m_nPos] == L'[')
    {
        get_token();
        if (!GetIndex(index))
            return false;
        hasIndex = true;
    }
    get_token();
    if (!TokIs(*this, L'='))
    {
        ReportError(4);
        return false;
    }
    CBasicVariable value;
    get_exp(value);
    if (type == TOK_VARIABLE)
    {
        // FindVariable changes its argument to the scoped key when it finds one, so it gets a copy
        // and `target` stays the plain name.
        std::wstring name = target;
        CBasicVariable* var = FindVariable(name);
        // An array on either side, when the target has no index, is replaced as a whole; so is a
        // target whose new value has several items. Otherwise one item is written: `a[2] = 5`
        // changes item 2 and leaves the others.
        if ((var && var->GetNumItems() > 1 && !hasIndex) || value.GetNumItems() > 1)
            CopyVariable(target, value, false);
        else
            SetVariableDirect(target, value, index, false);
    }
    if (type == TOK_PROPERTY)
        SetObjectProperty(target, value);
    // A structure field is evaluated and nothing is stored.
    if (m_NameStack.size() > mark)
        m_NameStack.resize(mark);
    return true;
}

bool CBasicEngine::ExecPrint()
{
    std::wstring text;
    for (;;)
    {
        get_token();
        // Both branches end with the token after the item as the current one, so the separator
        // test below serves literals and expressions alike.
        if (m_nTokenType == TOK_STRING)
        {
            text += m_strToken;
            get_token();
        }
        else
        {
            putback();
            CBasicVariable v;
            get_exp(v);
            get_token();
            text += v.GetStringValue().Str();
        }
        bool comma = TokIs(*this, L',');
        bool semi = TokIs(*this, L';');
        if (!comma && !semi)
        {
            // The token belongs to whatever follows the print statement, so it is handed back
            // before the loop ends.
            putback();
            text += L'\n';
            break;
        }
        // A comma fills up to the next multiple of 8 and adds at least one space: 5 characters get
        // 3 spaces, 8 characters get 8.
        if (comma)
            text.append(8 - text.size() % 8, L' ');
        // A separator at the end of the statement ends the text without a line feed.
        get_token();
        // The token after the separator is only looked at and then put back. Command 10 or 11 here
        // means that no further item follows.
        bool end = m_nCommand == 10 || m_nCommand == 11;
        putback();
        if (end)
            break;
    }
    // An expression that halted the script shows no box with half-built text.
    if (!m_bHalt)
        Box(CString(text), MB_OK);
    return true;
}

bool CBasicEngine::FindLastPair(int open, int close, int middle)
{
    // The depth starts at 1 because the caller has already read the opening command. Nested
    // openings raise it, so their closings are not mistaken for the one sought.
    int depth = 1;
    for (;;)
    {
        ScanToken(*this);
        int cmd = m_nCommand;
        if (cmd == open)
            ++depth;
        else if (cmd == close)
            --depth;
        // A middle command counts at depth 1 alone. For ExecIf this means that the else of an
        // inner if is passed over. The loops pass 0 and switch this test off.
        if (middle && cmd == middle && depth == 1)
            return true;
        // The search also stops at command 11 or 21, so true does not mean that the partner was
        // found. The caller looks at m_nCommand to learn what ended it.
        if (depth == 0 || cmd == 11 || cmd == 21)
            return true;
    }
}

bool CBasicEngine::ExecIf()
{
    // The condition is evaluated before the required command 5 is checked, since that command
    // stands behind it in the text.
    bool holds = ExecLogicalStatement();
    get_token();
    if (m_nCommand != 5)
    {
        ReportError(9);
        return false;
    }
    // Execution simply goes on with the true branch. When that branch reaches its else, ExecElse
    // jumps over the other one.
    if (holds)
        return true;
    // A false condition skips to the else or the end of this same if, and reading resumes right
    // behind it. Anything else that stopped the search means the block is not closed, error 56.
    FindLastPair(2, 16, 15);
    if (m_nCommand == 15 || m_nCommand == 16)
        return true;
    ReportError(56);
    return false;
}

bool CBasicEngine::ExecElse()
{
    // The search could stop at a second else of the same block. Only command 16 is accepted
    // afterwards, so such an else gives error 56.
    FindLastPair(2, 16, 15);
    if (m_nCommand == 16)
        return true;
    ReportError(56);
    return false;
}

bool CBasicEngine::ExecDoWhile()
{
    // This is where the current token begins: with the position at 42 behind a two-character token
    // the start is 40. ExecLoop returns here, so the whole head of the loop is read again and the
    // condition is tested anew.
    std::uint32_t start = m_nPos - static_cast<std::uint32_t>(m_strToken.size());
    get_token();
    if (m_nTokenType != TOK_KEYWORD)
    {
        ReportError(1);
        return false;
    }
    if (m_nKeyword != 3)
    {
        ReportError(54);
        return false;
    }
    if (ExecLogicalStatement())
    {
        // The entry is pushed when the condition holds and popped by ExecLoop before it jumps
        // back, so the stack does not grow with the number of passes.
        CStackData d;
        d.m_nPosition = start;
        d.m_bActive = true;
        m_ControlStack.push_back(d);
        return true;
    }
    // A false condition skips the body up to the matching command 4, with inner loops counted on
    // the way, and no entry is left behind.
    FindLastPair(3, 4, 0);
    return true;
}

bool CBasicEngine::ExecLoop()
{
    // With no open loop the command does nothing and reading goes on behind it.
    if (m_ControlStack.empty())
        return true;
    CStackData d = m_ControlStack.back();
    m_ControlStack.pop_back();
    if (d.m_nPosition < m_nEndPos)
        m_nPos = d.m_nPosition;
    return true;
}

bool CBasicEngine::ExecFor()
{
    get_token();
    if (m_nTokenType != TOK_VARIABLE)
    {
        ReportError(5);
        return false;
    }
    std::wstring name = m_strToken;
    get_token();
    if (!TokIs(*this, L'='))
    {
        ReportError(4);
        return false;
    }
    CBasicVariable start;
    get_exp(start);
    double from = start.GetNumberValue();
    // The variable receives its start value before the limit is evaluated, so the limit may use
    // it. It also keeps this value when the body is skipped.
    SetVariableDirect(name, CBasicVariable(from), 0, false);
    get_token();
    if (m_nCommand != 8)
    {
        ReportError(10);
        return false;
    }
    CBasicVariable end;
    get_exp(end);
    double to = end.GetNumberValue();
    // Equal bounds run the body once. A limit below the start skips to the matching command 7
    // without pushing an entry.
    if (to >= from)
    {
        CStackData d;
        d.m_strName = name;
        // The limit is stored as a number and the position lies behind its expression, so the
        // limit is evaluated once and later changes to its variables do not affect the loop.
        d.m_dValue = to;
        d.m_nPosition = m_nPos;
        d.m_bActive = true;
        m_ControlStack.push_back(d);
        return true;
    }
    FindLastPair(6, 7, 0);
    return true;
}

bool CBasicEngine::ExecNext()
{
    if (m_ControlStack.empty())
    {
        ReportError(55);
        return false;
    }
    CStackData d = m_ControlStack.back();
    // The entry is taken off first and pushed back when another pass follows. So every way of
    // leaving the loop through here finds it already removed.
    m_ControlStack.pop_back();
    // FindVariable may rewrite the name to its scoped key; the copy keeps the plain name in the
    // entry for the next pass.
    std::wstring name = d.m_strName;
    CBasicVariable* var = FindVariable(name);
    if (!var)
    {
        ReportError(55);
        return false;
    }
    if (!var->Increment())
        return true;
    // The comparison comes after the step, so the pass with the value equal to the limit still
    // runs, and the variable stands above the limit once the loop is over.
    if (var->GetNumberValue() > d.m_dValue)
        return true;
    m_ControlStack.push_back(d);
    m_nPos = d.m_nPosition;
    return true;
}

bool CBasicEngine::ExecGoto()
{
    get_token();
    // The positions come from LabelsScan, which must have run before. They lie behind the label
    // itself, so execution goes on with what follows it.
    auto it = m_Labels.find(m_strToken);
    if (it == m_Labels.end() || it->second >= m_nEndPos)
    {
        ReportError(8);
        return false;
    }
    m_nPos = it->second;
    return true;
}

bool CBasicEngine::LabelsScan()
{
    // This pass over the whole text has to come before execution: it lets goto jump forward and
    // lets functions be called above the place where they are defined.
    m_Labels.clear();
    Rewind();
    for (;;)
    {
        BASIC_TOKEN_TYPE t = ScanToken(*this);
        if (m_nCommand == 11)
            break;
        if (t == TOK_LABEL)
        {
            // emplace does not overwrite, so a label that occurs twice is noticed here and the
            // scan ends with error 7.
            if (!m_Labels.emplace(m_strToken, m_nPos).second)
            {
                ReportError(7);
                Rewind();
                return false;
            }
        }
        else if (t == TOK_COMMAND && (m_nCommand == 18 || m_nCommand == 20) &&
                 m_nPrevTokenType == TOK_DELIMITER)
        {
            // The name follows the command. A text that ends at this point has nothing to
            // register.
            get_token();
            if (m_nCommand == 11)
                break;
            CFuncDesc d;
            d.m_strName = CString(LowerOf(m_strToken));
            d.m_strEntryName = d.m_strName;
            d.m_nType = FUNC_SCRIPT;
            d.m_nKind = 2;
            // The position lies behind the name, where the parameter list starts. ExecUserFunction
            // jumps there and expects the opening parenthesis.
            d.m_nPosition = m_nPos;
            AddFunction(d);
        }
    }
    Rewind();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Variables

void CBasicEngine::AddScopeLevelExtension(std::wstring& name) const
{
    for (auto& c : name)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c + 32);
        else if (c >= 0x80)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    // The key is the lower-case name, a marker and the call level: `Total` at level 2 becomes
    // `total__#2`. Equal names in nested calls thus get separate entries.
    name += L"__#";
    // The level in decimal (this runs for every variable reference, so no formatting call).
    wchar_t digits[12];
    int n = 0;
    unsigned level = static_cast<unsigned>(m_nLevel);
    do
    {
        digits[n++] = static_cast<wchar_t>(L'0' + level % 10);
        level /= 10;
    } while (level && n < 12);
    // The digits were produced from the lowest up, so they are appended backwards: level 12 is
    // stored as 2, 1 and written as 12.
    while (n)
        name += digits[--n];
}

CBasicVariable* CBasicEngine::FindVariable(std::wstring& name)
{
    // The name is tried as given first, which finds globals and keys that already carry a level. A
    // global therefore wins over a local of the same name.
    auto it = m_Variables.find(name);
    if (it != m_Variables.end())
        return it->second.get();
    std::wstring key = name;
    AddScopeLevelExtension(key);
    it = m_Variables.find(key);
    if (it != m_Variables.end())
    {
        // The caller's string is changed to the key that matched, so callers that need the plain
        // name afterwards pass a copy.
        name = key;
        return it->second.get();
    }
    return nullptr;
}

// Gives the key under which the variable is stored, or, if it does not exist yet, the key it would
// get at the current level.
std::wstring CBasicEngine::GetVariableName(const std::wstring& name)
{
    std::wstring n = name;
    if (FindVariable(n))
        return n;
    AddScopeLevelExtension(n);
    return n;
}

bool CBasicEngine::SetVariableDirect(const std::wstring& name, const CBasicVariable& value, int index,
                                     bool global)
{
    std::wstring n = name;
    CBasicVariable* var = FindVariable(n);
    if (var)
    {
        // An existing variable does not grow through assignment: the index must lie within its
        // items, otherwise error 36 follows. The written item also becomes the current one.
        if (index >= 0 && index < var->GetNumItems())
        {
            var->SetCurIndex(index);
            var->SetValue(value);
            return true;
        }
        ReportError(36);
        return false;
    }
    // An unknown variable can be created through item 0 but not through a higher index: `x[3] = 1`
    // without an earlier dim gives error 35.
    if (index <= 0)
    {
        std::wstring key = name;
        if (!global)
            AddScopeLevelExtension(key);
        m_Variables[key] = std::make_unique<CBasicVariable>(value);
        return true;
    }
    ReportError(35);
    return false;
}

// Unlike SetVariableDirect, this takes over the whole variable and not one item. An existing
// object is filled anew instead of being exchanged, so pointers to it stay valid.
bool CBasicEngine::CopyVariable(const std::wstring& name, const CBasicVariable& value, bool global)
{
    std::wstring n = name;
    CBasicVariable* var = FindVariable(n);
    if (var)
    {
        var->Set(value);
        return true;
    }
    std::wstring key = name;
    if (!global)
        AddScopeLevelExtension(key);
    m_Variables[key] = std::make_unique<CBasicVariable>(value);
    return true;
}

bool CBasicEngine::SetVariableSize(const std::wstring& name, int size, bool global)
{
    std::wstring n = name;
    CBasicVariable* var = FindVariable(n);
    if (var)
    {
        // An existing variable is resized in place; a size of 0 or less leaves it alone and still
        // counts as success.
        if (size > 0)
            var->Redim(size);
        return true;
    }
    auto v = std::make_unique<CBasicVariable>();
    v->SetArraySize(size);
    std::wstring key = name;
    if (!global)
        AddScopeLevelExtension(key);
    m_Variables[key] = std::move(v);
    return true;
}

bool CBasicEngine::VariableUndefine(const std::wstring& name)
{
    // The level is added without a lookup, so this removes the variable of the current level and
    // leaves a global of the same name in place.
    std::wstring key = name;
    AddScopeLevelExtension(key);
    return m_Variables.erase(key) > 0;
}

int CBasicEngine::GetVariableSize(const std::wstring& name)
{
    std::wstring n = name;
    CBasicVariable* var = FindVariable(n);
    if (!var)
        return 0;
    // A single unset item counts as no content, so such a variable reports 0 just like an unknown
    // one.
    if (var->GetNumItems() == 1 && var->GetItem(0).GetType() == VAR_UNSET)
        return 0;
    return var->GetNumItems();
}

bool CBasicEngine::GetIndex(int& index)
{
    // The opening bracket must have been consumed already; the closing one is consumed here. The
    // value is cut to a whole number, 2.9 to 2, and checking the range is left to the caller.
    CBasicVariable v;
    get_exp(v);
    get_token();
    if (v.GetType() == VAR_UNSET && !v.IsArray())
    {
        ReportError(1);
        return false;
    }
    if (!(m_nTokenType == TOK_DELIMITER && m_strToken == L"]"))
    {
        ReportError(1);
        return false;
    }
    index = static_cast<int>(BasicTruncToLong(v.GetNumberValue()));
    return true;
}

void CBasicEngine::ObjectVariablesFree(int level)
{
    for (auto& entry : m_Variables)
    {
        // Searching from the end finds the marker that was appended last. In `total__#2` it stands
        // at 5, so the number starts at 8. Names without a marker are globals and keep their
        // objects.
        std::size_t at = entry.first.rfind(L"__#");
        if (at == std::wstring::npos)
            continue;
        int n = static_cast<int>(std::wcstol(entry.first.c_str() + at + 3, nullptr, 10));
        if (n < level)
            continue;
        CBasicVariable& v = *entry.second;
        // The current index is remembered and put back, so dropping the objects does not change
        // which item the variable points to. Items of other types keep their values.
        int cur = v.GetCurIndex();
        for (int i = 0; i < v.GetNumItems(); ++i)
            if (v.GetItem(i).GetType() == VAR_OBJECT)
                v.SetValue(static_cast<IDispatch*>(nullptr), i);
        v.SetCurIndex(cur);
    }
}

TYPE_DEFINITION CBasicEngine::KeywordToType(int keyword) const
{
    // TYPE_NONE doubles as the answer for a keyword that names no type; ExecDim and ExecType turn
    // it into error 1.
    switch (keyword)
    {
    case 9:
    case 12:
        return TYPE_CHAR;
    case 13:
        return TYPE_SHORT;
    case 6:
        return TYPE_INTEGER;
    case 8:
        return TYPE_FLOAT;
    case 7:
        return TYPE_DOUBLE;
    case 10:
        return TYPE_STRING;
    default:
        return TYPE_NONE;
    }
}

bool CBasicEngine::ExecDim(bool global)
{
    for (;;)
    {
        get_token();
        if (m_nTokenType != TOK_VARIABLE)
        {
            ReportError(1);
            return false;
        }
        std::wstring name = m_strToken;
        int size = 1;
        bool hasSize = false;
        if (m_nPos < m_nEndPos && m_strProgram[m_nPos] == L'[')
        {
            get_token();
            if (!GetIndex(size))
                return false;
            hasSize = true;
            // Sizes from 1 to 16000 are accepted, so a wrong number in the script cannot ask for a
            // huge array. 16001 gives error 32.
            if (size < 1 || size > 16000)
            {
                ReportError(32);
                return false;
            }
        }
        get_token();
        if (m_nTokenType == TOK_KEYWORD && m_nKeyword == 2)
        {
            get_token();
            if (m_nTokenType == TOK_KEYWORD)
            {
                // For plain variables the type is checked but not kept: a dim as one numeric type
                // has the same effect as a dim as another.
                if (KeywordToType(m_nKeyword) == TYPE_NONE)
                {
                    ReportError(1);
                    return false;
                }
                // Without a size, an existing variable has its item 0 set to an unset value; with
                // a size it is resized instead.
                if (!hasSize)
                    SetVariableDirect(name, CBasicVariable(), 0, global);
                else
                    SetVariableSize(name, size, global);
            }
            else
            {
                auto type = m_Types.find(m_strToken);
                if (m_nTokenType != TOK_VARIABLE || type == m_Types.end())
                {
                    ReportError(1);
                    return false;
                }
                // The variable gets its own copy of the layout and its own zeroed block, so
                // defining the type again later does not alter it.
                auto sv = std::make_unique<CTypeStructure>();
                sv->m_Fields = type->second.m_Fields;
                sv->m_nSize = type->second.m_nSize;
                sv->m_Data.assign(sv->m_nSize, 0);
                std::wstring key = name;
                if (!global)
                    AddScopeLevelExtension(key);
                m_StructVars[key] = std::move(sv);
            }
            // Moves on to the separator, which the branch for a dim without a type already has as
            // its current token.
            get_token();
        }
        else if (m_nTokenType == TOK_DELIMITER)
            SetVariableSize(name, size, global);
        else
        {
            ReportError(1);
            return false;
        }
        // The end of the statement is tested before the comma. After a comma the loop reads the
        // next name, so one dim can declare several variables.
        if (m_nCommand == 10 || m_nCommand == 11)
            return true;
        if (!TokIs(*this, L','))
        {
            ReportError(1);
            return false;
        }
    }
}

bool CBasicEngine::ExecType()
{
    get_token();
    if (m_nTokenType == TOK_DELIMITER || m_strToken.empty())
    {
        ReportError(1);
        return false;
    }
    std::wstring typeName = m_strToken;
    CTypeStructure type;
    // This leaves the first token of the next line as the current one, and the loop relies on that
    // for the field name or the closing command 35.
    GoPastEOL();
    while (m_nCommand != 35 && m_nCommand != 11)
    {
        if (m_nTokenType == TOK_DELIMITER || m_nTokenType == TOK_NONE || m_strToken.empty())
        {
            ReportError(33);
            return false;
        }
        CTypeField field;
        field.m_strName = m_strToken;
        if (m_nPos < m_nEndPos && m_strProgram[m_nPos] == L'[')
        {
            get_token();
            int count = 0;
            if (!GetIndex(count))
                return false;
            if (count < 1 || count > 16000)
            {
                ReportError(32);
                return false;
            }
            field.m_nCount = count;
        }
        get_token();
        if (!(m_nTokenType == TOK_KEYWORD && m_nKeyword == 2))
        {
            ReportError(1);
            return false;
        }
        get_token();
        field.m_nType = m_nTokenType == TOK_KEYWORD ? KeywordToType(m_nKeyword) : TYPE_NONE;
        if (field.m_nType == TYPE_NONE)
        {
            ReportError(1);
            return false;
        }
        // A single string is kept as a pointer in the block, while a string with a count lies in
        // the block as text. FindStructVariable reads the two forms differently.
        field.m_bIndirect = field.m_nType == TYPE_STRING && field.m_nCount == 1;
        // The field starts where the previous ones end, and no padding is added here. Numbers may
        // therefore lie at unaligned addresses, which is why they are read and written with
        // memcpy.
        field.m_nOffset = type.m_nSize;
        type.m_nSize += field.Size();
        type.m_Fields.push_back(field);
        GoPastEOL();
    }
    type.m_Data.assign(type.m_nSize, 0);
    // The type is registered after all its fields were read, so an error halfway leaves an earlier
    // type of this name as it was.
    m_Types[typeName] = std::move(type);
    return true;
}

CTypeStructure* CBasicEngine::FindStruct(const std::wstring& name)
{
    // Follows the order of FindVariable: the plain name first, then the key of the current level.
    auto it = m_StructVars.find(name);
    if (it != m_StructVars.end())
        return it->second.get();
    std::wstring key = name;
    AddScopeLevelExtension(key);
    it = m_StructVars.find(key);
    return it == m_StructVars.end() ? nullptr : it->second.get();
}

bool CBasicEngine::FindStructVariable(const std::wstring& name, const std::wstring& field,
                                      CBasicVariable& out, bool report)
{
    CTypeStructure* s = FindStruct(name);
    if (!s)
    {
        // With `report` off the caller can probe whether a structure exists. A known structure
        // without the field gives false and no error in both cases.
        if (report)
            ReportError(37);
        return false;
    }
    std::wstring lower = LowerOf(field);
    for (const CTypeField& f : s->m_Fields)
    {
        if (f.m_strName != lower)
            continue;
        // Every read stays inside the field's bytes of the block.
        std::uint32_t size = f.Size();
        // The sum is formed in size_t, so on a 64-bit platform a large offset cannot wrap around
        // in 32 bits and pass the test.
        if (static_cast<std::size_t>(f.m_nOffset) + size > s->m_Data.size())
            return false;
        const unsigned char* p = s->m_Data.data() + f.m_nOffset;
        switch (f.m_nType)
        {
        case TYPE_CHAR:
            // A char is signed: the byte 200 reads as -56.
            out.SetValue(static_cast<int>(static_cast<signed char>(p[0])));
            break;
        case TYPE_SHORT:
        {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            // A short is read as unsigned, so a stored -1 comes back as 65535.
            out.SetValue(static_cast<int>(v));
            break;
        }
        case TYPE_INTEGER:
        {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            out.SetValue(static_cast<int>(v));
            break;
        }
        case TYPE_FLOAT:
        {
            float v;
            std::memcpy(&v, p, 4);
            out.SetValue(static_cast<double>(v));
            break;
        }
        case TYPE_DOUBLE:
        {
            double v;
            std::memcpy(&v, p, 8);
            out.SetValue(v);
            break;
        }
        case TYPE_STRING:
        {
            std::wstring text;
            if (f.m_bIndirect)
            {
                const std::wstring* ptr;
                std::memcpy(&ptr, p, sizeof(ptr));
                // The block starts out zeroed, so a string field that was not set holds a null
                // pointer and reads as empty text.
                if (ptr)
                    text = *ptr;
            }
            else
            {
                // UTF-16 units up to the first zero or the end of the field.
                for (std::uint32_t i = 0; i + 1 < size; i += 2)
                {
                    std::uint16_t u;
                    std::memcpy(&u, p + i, 2);
                    if (!u)
                        break;
                    text += static_cast<wchar_t>(u);
                }
            }
            out.SetValue(CString(text));
            break;
        }
        default:
            break;
        }
        return true;
    }
    return false;
}

bool CBasicEngine::SetStructVariable(const std::wstring& name, const std::wstring& field,
                                     const CBasicVariable& value)
{
    CTypeStructure* s = FindStruct(name);
    if (!s)
    {
        ReportError(37);
        return false;
    }
    std::wstring lower = LowerOf(field);
    for (const CTypeField& f : s->m_Fields)
    {
        if (f.m_strName != lower)
            continue;
        if (static_cast<std::size_t>(f.m_nOffset) + f.Size() > s->m_Data.size())
            return false;
        unsigned char* p = s->m_Data.data() + f.m_nOffset;
        double d = value.GetNumberValue();
        switch (f.m_nType)
        {
        case TYPE_CHAR:
            // The number is cut to its low byte: 200 is stored as 0xC8, which FindStructVariable
            // reads back as -56.
            p[0] = static_cast<unsigned char>(static_cast<signed char>(BasicTruncToLong(d)));
            break;
        case TYPE_SHORT:
        {
            // Going through 64 bits keeps the low 16 bits of numbers that do not fit: 70000 is
            // stored as 4464 and -1 as 65535. NaN and infinity become 0.
            std::uint16_t v =
                static_cast<std::uint16_t>(static_cast<std::int64_t>(std::isfinite(d) ? std::trunc(d) : 0));
            std::memcpy(p, &v, 2);
            break;
        }
        case TYPE_INTEGER:
        {
            std::int32_t v = static_cast<std::int32_t>(BasicTruncToLong(d));
            std::memcpy(p, &v, 4);
            break;
        }
        case TYPE_FLOAT:
        {
            float v = static_cast<float>(d);
            std::memcpy(p, &v, 4);
            break;
        }
        case TYPE_DOUBLE:
            std::memcpy(p, &d, 8);
            break;
        default:
            break;
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Functions and calls

int CBasicEngine::GetParamList(CBasicVarArray& args)
{
    // Reads a list in parentheses. The closing one is put back, so that the caller can check for
    // it itself, as ExecFunction does after the call.
    args.clear();
    get_token();
    if (!TokIs(*this, L'('))
    {
        ReportError(22);
        return 0;
    }
    get_token();
    // An empty list has to be recognised before get_exp is called, since there is no expression to
    // read.
    if (TokIs(*this, L')'))
    {
        putback();
        return 0;
    }
    putback();
    do
    {
        CBasicVariable v;
        get_exp(v);
        args.push_back(v);
        get_token();
        // Without this test a list would be read on after an error in one of its arguments.
        if (m_bHalt)
            break;
    } while (TokIs(*this, L','));
    if (TokIs(*this, L')'))
    {
        putback();
        return static_cast<int>(args.size());
    }
    ReportError(22);
    return 0;
}

int CBasicEngine::GetParamGroup(CBasicVarArray& args)
{
    // Reads a comma-separated list without parentheses. The token behind the last value stays
    // current and is not put back, unlike in GetParamList.
    args.clear();
    do
    {
        CBasicVariable v;
        get_exp(v);
        args.push_back(v);
        get_token();
    } while (TokIs(*this, L',') && !m_bHalt);
    return static_cast<int>(args.size());
}

bool CBasicEngine::ExecFunction(CBasicVariable& result)
{
    // Type and name are copied before the arguments are read, because a call among them, as in
    // `f(g(1))`, overwrites both members.
    int type = m_nFunction;
    std::wstring name = m_strFuncName;
    if (type == 0)
    {
        ReportError(21);
        // Pass over the argument list so that reading goes on after the call.
        CBasicVarArray skipped;
        GetParamList(skipped);
        get_token();
        return false;
    }
    std::size_t mark = m_NameStack.size();
    CBasicVarArray args;
    GetParamList(args);
    NoteCallArgNames(mark, args.size());
    CBasicVariable scratch;
    // Script and host functions start with their first argument as the result, so that value
    // remains if the call ends without setting another.
    if (!args.empty())
        scratch = args[0];
    if (type == FUNC_DECLARED)
    {
        // A declared function without a return type leaves the result unset.
        CBasicVariable value;
        ExecUserFunction(name, value, args, false);
        result.Set(value);
    }
    else if (type == FUNC_SCRIPT || type == FUNC_HOST)
    {
        ExecUserFunction(name, scratch, args, false);
        result.Set(scratch);
    }
    else if (type == FUNC_METHOD)
        ExecAutomationMethod(name, result, args, 0);
    else
    {
        // The type number goes along with the call, so one handler can serve several functions, as
        // ExecMapOperation does for 17 to 22.
        CFuncDesc desc;
        LookupFunction(name, &desc);
        if (desc.m_pBuiltin)
            (this->*desc.m_pBuiltin)(result, args, type);
        else
            ReportError(21);
    }
    // This reads the parenthesis that GetParamList put back. It comes after the call, so a script
    // function must have restored the read position by then.
    get_token();
    if (TokIs(*this, L')'))
    {
        if (m_NameStack.size() > mark)
            m_NameStack.resize(mark);
        return true;
    }
    ReportError(22);
    return false;
}

void CBasicEngine::NoteCallArgNames(std::size_t mark, std::size_t count)
{
    m_CallArgNames.clear();
    // The names are kept when exactly one was pushed per argument. With two arguments and a single
    // name nobody could tell which one it belongs to, so the list stays empty.
    if (m_NameStack.size() >= mark && m_NameStack.size() - mark == count)
        m_CallArgNames.assign(m_NameStack.begin() + static_cast<std::ptrdiff_t>(mark), m_NameStack.end());
}

bool CBasicEngine::ExecCall()
{
    get_token();
    if (m_nTokenType != TOK_FUNCTION)
    {
        ReportError(1);
        return false;
    }
    std::wstring name = m_strToken;
    std::size_t mark = m_NameStack.size();
    CBasicVarArray args;
    GetParamList(args);
    NoteCallArgNames(mark, args.size());
    CBasicVariable scratch;
    // Methods go to automation and everything else through ExecUserFunction with noResult set, so
    // a called function need not assign a value to its name. What comes back in `scratch` is
    // discarded.
    if (LookupFunction(name, nullptr) == FUNC_METHOD)
        ExecAutomationMethod(name, scratch, args, 0);
    else
        ExecUserFunction(name, scratch, args, true);
    if (m_NameStack.size() > mark)
        m_NameStack.resize(mark);
    return true;
}

bool CBasicEngine::ExecUserFunction(const std::wstring& name, CBasicVariable& result, CBasicVarArray& args,
                                    bool noResult)
{
    CFuncDesc desc;
    if (LookupFunction(name, &desc) == 0)
    {
        ReportError(21);
        return false;
    }
    // The kind is tested before the type, so functions of kind 4 and 5 go outside whatever their
    // type says.
    if (desc.m_nKind == 4 || desc.m_nKind == 5)
        return ExecExternalFunction(desc, result, args);
    if (desc.m_nType == FUNC_HOST)
        return ExecCustomFunction(desc, result, args);
    if (desc.m_nType != FUNC_SCRIPT)
    {
        // A built-in used as an event handler or by `call`.
        if (desc.m_pBuiltin)
            return (this->*desc.m_pBuiltin)(result, args, desc.m_nType);
        ReportError(21);
        return false;
    }
    // The limit is checked before level and position are touched, so a refused call has nothing to
    // undo.
    if (m_nDepth >= kMaxCallDepth)
    {
        ReportError(13);
        return false;
    }
    CNestingGuard depth(m_nDepth);

    // The level rises before the parameters are stored, which puts them into the scope of the
    // called function. The arguments were evaluated earlier, in the scope of the caller.
    ++m_nLevel;
    // The caller's position is kept here for ExecReturn, which makes reading go on behind the
    // argument list.
    m_PositionStack.push_back(m_nPos);
    if (desc.m_nPosition < m_nEndPos)
        m_nPos = desc.m_nPosition;
    std::wstring fname = desc.m_strName.Str();
    // A function returns its value through a variable with its own name. One left from an earlier
    // call at this level must go, or a function that assigns nothing would return the old value
    // instead of error 19.
    VariableUndefine(fname);
    get_token();
    if (!TokIs(*this, L'('))
    {
        ReportError(23);
        return false;
    }
    get_token();
    std::size_t used = 0;
    // Parameters are matched from the left. Too few arguments give error 24; surplus ones are
    // ignored, so `(a, b)` called with three takes the first two.
    while (m_nTokenType == TOK_VARIABLE)
    {
        if (used >= args.size())
        {
            ReportError(24);
            return false;
        }
        CopyVariable(m_strToken, args[used++], false);
        get_token();
        if (TokIs(*this, L','))
        {
            get_token();
            continue;
        }
        if (!TokIs(*this, L')'))
        {
            ReportError(23);
            return false;
        }
    }
    if (!TokIs(*this, L')'))
    {
        ReportError(23);
        return false;
    }
    // The rest of the header line is skipped, so the first command scanned belongs to the body.
    FindEOL();
    ScanToken(*this);
    // Commands 19, 21 and 13 end the body and lead to the result below. Reaching command 11, the
    // end of the text, means that the function is not closed, error 20.
    while (m_nCommand != 19)
    {
        if (m_nCommand == 21 || m_nCommand == 13)
            break;
        if (m_nCommand == 11)
        {
            ReportError(20);
            return false;
        }
        if (m_bHalt)
            return false;
        Exec_command();
        if (m_bHalt)
            return false;
        ScanToken(*this);
    }
    if (!noResult)
    {
        // The value has to be fetched before ExecReturn lowers the level, because FindVariable
        // builds the key from the current level.
        std::wstring n = fname;
        CBasicVariable* var = FindVariable(n);
        if (!var)
        {
            ReportError(19);
            return false;
        }
        result.Set(*var);
    }
    return ExecReturn();
}

bool CBasicEngine::ExecReturn()
{
    // A call raises the level and a return below 2 is refused, so level 2 is the outermost call.
    // When it ends, objects held by variables of this and deeper levels are let go. The variables
    // themselves stay in the table.
    if (m_nLevel == 2)
        ObjectVariablesFree(2);
    if (m_nLevel < 2)
    {
        ReportError(14);
        return false;
    }
    --m_nLevel;
    if (m_PositionStack.empty())
        return false;
    std::uint32_t pos = m_PositionStack.back();
    m_PositionStack.pop_back();
    if (pos < m_nEndPos)
    {
        m_nPos = pos;
        return true;
    }
    return false;
}

bool CBasicEngine::ExecCustomFunction(const CFuncDesc& desc, CBasicVariable& result, CBasicVarArray& args)
{
    if (!desc.m_pCallback)
    {
        ReportError(21);
        return false;
    }
    // The callback needs the owner as its target; without one the call fails silently and the
    // result is unchanged.
    if (!m_pOwner)
        return false;
    CBasicVariable ret = desc.m_pCallback(m_pOwner, args, desc.m_nSelector);
    result.Set(ret);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Events

bool CBasicEngine::EventAdd(const std::wstring& event, const std::wstring& handler)
{
    std::vector<CString>& list = m_EventTable[LowerOf(event)];
    CString h(LowerOf(handler));
    // A handler that is listed already is not added again, so it runs once per event. Handlers run
    // in the order in which they were added.
    for (const CString& s : list)
        if (s == h)
            return true;
    list.push_back(h);
    return true;
}

bool CBasicEngine::EventRemove(const std::wstring& event, const std::wstring& handler)
{
    auto it = m_EventTable.find(LowerOf(event));
    if (it == m_EventTable.end())
        return false;
    CString h(LowerOf(handler));
    // An unknown handler still gives true; false is for an event without a table entry. The entry
    // stays when its last handler is removed.
    for (auto i = it->second.begin(); i != it->second.end(); ++i)
        if (*i == h)
        {
            it->second.erase(i);
            break;
        }
    return true;
}

bool CBasicEngine::EventThrow(const CString& strName, CBasicVarArray& args)
{
    auto it = m_EventTable.find(LowerOf(strName.Str()));
    if (it == m_EventTable.end())
        return false;
    // A handler may cause the last outside reference to this engine to be released; this one keeps
    // it alive until the loop is done. The engine must therefore be owned by a shared_ptr.
    std::shared_ptr<CBasicEngine> keep = shared_from_this();
    // The loop runs over a copy, because a handler can add or remove handlers for this same event
    // and so change the list.
    std::vector<CString> handlers = it->second;
    CTokenState saved(*this);
    for (const CString& h : handlers)
    {
        // Checked before each handler, since the one that ran before may have led to the engine
        // being abandoned; the remaining ones are then left out.
        if (m_bAbandoned)
            break;
        CBasicVariable scratch;
        ExecUserFunction(h.Str(), scratch, args, true);
    }
    if (!m_bAbandoned)
        saved.Restore(*this);
    return true;
}

bool CBasicEngine::RaiseOutside(const CString& event, CBasicVarArray& args, EHold hold, bool tick)
{
    if (m_bHalt)
        return false; // the script has ended
    const std::wstring name = LowerOf(event.Str());
    // Events nobody listens to are turned away before anything is queued, so they take no place
    // among the held ones. True stands for raised, held or dropped at the bound.
    if (m_EventTable.find(name) == m_EventTable.end())
        return false;
    if (hold != EHold::Never && (m_nOutsideHandlers > 0 || m_ErrorBox.IsBusy()))
    {
        // A handler waits in a message loop: the event waits for it instead of running inside it.
        // The held events are bounded: a stream keeps one (its newest), and one-off events past
        // kMaxHeldEvents are dropped, which is said once (until the held events are delivered),
        // so that a box left up for hours neither fills the memory nor slows every new event.
        if (hold == EHold::Newest)
        {
            // The stream's newest event goes to the back; the one held before stays in place but
            // is passed over (its number is no longer the stream's), and such stale ones are
            // swept out once they are as many as the bound: no walk at every event.
            const std::uint64_t number = ++m_nHeldNumber;
            // The table keeps the newest number per stream. After numbers 1, 2 and 3 the queue has
            // three entries, but only the one with 3 still matches and will be delivered.
            m_HeldStreams[name] = number;
            m_Held.push_back(CHeldEvent{event, args, tick, name, number});
            // At most the one-off events and one entry per stream are current, so whatever exceeds
            // that sum is stale. With 2 one-offs and 1 stream the sweep starts at 3 +
            // kMaxHeldEvents entries.
            if (m_Held.size() >= m_nHeldOneOffs + m_HeldStreams.size() + kMaxHeldEvents)
                std::erase_if(m_Held, [this](const CHeldEvent& held) { return IsStaleHeld(held); });
            return true;
        }
        if (m_nHeldOneOffs >= kMaxHeldEvents)
        {
            if (m_nHeldDropped++ == 0)
                std::fprintf(stderr,
                             "orvabasic: %zu events wait for a handler that has not returned; further "
                             "events such as \"%ls\" are dropped until it returns\n",
                             m_nHeldOneOffs, static_cast<LPCTSTR>(event));
            return true;
        }
        ++m_nHeldOneOffs;
        // The number 0 marks a one-off event. Streams count from 1, because their counter is
        // raised before it is used.
        m_Held.push_back(CHeldEvent{event, args, tick, name, 0});
        return true;
    }
    std::shared_ptr<CBasicEngine> keep = shared_from_this();
    bool raised = false;
    {
        // The inner block ends the guard before DeliverHeld is called. With the count still
        // raised, DeliverHeld would return at once and the held events would stay in the queue.
        CNestingGuard handler(m_nOutsideHandlers);
        raised = EventThrow(event, args);
    }
    DeliverHeld();
    return raised;
}

bool CBasicEngine::IsStaleHeld(const CHeldEvent& held) const
{
    // One-off events do not become stale. A stream entry is current as long as its number is the
    // one noted for its key.
    if (held.m_nStream == 0)
        return false;
    auto it = m_HeldStreams.find(held.m_strKey);
    return it == m_HeldStreams.end() || it->second != held.m_nStream;
}

void CBasicEngine::ClearHeld()
{
    // Queue, stream table and counters describe the same events and must be reset together. The
    // running number goes on, so a later event does not get a number that was used before.
    m_Held.clear();
    m_HeldStreams.clear();
    m_nHeldOneOffs = 0;
    m_nHeldDropped = 0;
}

void CBasicEngine::DeliverHeld()
{
    if (m_nOutsideHandlers > 0 || m_ErrorBox.IsBusy())
        return; // the outermost handler delivers them when it returns
    std::shared_ptr<CBasicEngine> keep = shared_from_this();
    m_nHeldDropped = 0;
    // The condition is tested anew after each event, so events that arrive while these handlers
    // run are delivered in the same loop. A halt leaves the rest in the queue.
    while (!m_Held.empty() && !m_bHalt)
    {
        // The event is taken out before its handler runs, because that handler can lead to new
        // events being added to the queue.
        CHeldEvent held = std::move(m_Held.front());
        m_Held.pop_front();
        // The counters are also settled beforehand. A new event of the same stream then makes a
        // fresh entry in the table, which is not erased after the handler returns.
        if (held.m_nStream == 0)
            --m_nHeldOneOffs;
        else if (IsStaleHeld(held))
            continue; // a newer event of its stream comes later
        else
            m_HeldStreams.erase(held.m_strKey);
        if (held.m_bTick && m_nTimerId == 0)
            continue; // the handler stopped the timer since this tick came
        // While the handler runs, the raised count makes further outside events wait, and a nested
        // DeliverHeld returns without doing anything.
        CNestingGuard handler(m_nOutsideHandlers);
        EventThrow(held.m_strName, held.m_Args);
    }
}

bool CBasicEngine::ExecEvent()
{
    get_token();
    if (m_nTokenType != TOK_KEYWORD)
    {
        ReportError(1);
        return false;
    }
    // The keyword is needed after the two names were read, and reading them may change m_nKeyword.
    int keyword = m_nKeyword;
    get_token();
    if (m_nTokenType != TOK_VARIABLE && m_nTokenType != TOK_STRING)
    {
        ReportError(1);
        return false;
    }
    std::wstring event = m_strToken;
    get_token();
    if (m_nTokenType != TOK_VARIABLE && m_nTokenType != TOK_STRING)
    {
        ReportError(1);
        return false;
    }
    std::wstring handler = m_strToken;
    // The handler must be known when it is added or removed. LabelsScan registers script functions
    // beforehand, so it may be defined further down in the text.
    if (LookupFunction(handler, nullptr) == 0)
    {
        ReportError(21);
        return false;
    }
    if (keyword == 36)
        return EventAdd(event, handler);
    if (keyword == 40)
        return EventRemove(event, handler);
    ReportError(40);
    return false;
}

bool CBasicEngine::ExecWatch()
{
    get_token();
    if (m_nTokenType != TOK_KEYWORD)
    {
        ReportError(1);
        return false;
    }
    int keyword = m_nKeyword;
    get_token();
    if (m_nTokenType != TOK_VARIABLE)
    {
        ReportError(1);
        return false;
    }
    std::wstring name = m_strToken;
    std::wstring event;
    // Adding a watch takes the name of an event after the variable; removing one needs the
    // variable alone.
    if (keyword == 36)
    {
        get_token();
        if (m_nTokenType != TOK_VARIABLE && m_nTokenType != TOK_STRING)
        {
            ReportError(1);
            return false;
        }
        event = m_strToken;
    }
    // The variable has to exist already: a watch belongs to the variable object and does not
    // create one.
    CBasicVariable* var = FindVariable(name);
    if (!var)
    {
        ReportError(37);
        return false;
    }
    if (keyword == 36)
        var->SetChangeEvent(m_pOwner, CString(event));
    else if (keyword == 40)
        var->RemoveChangeEvent();
    else
    {
        ReportError(40);
        return false;
    }
    return true;
}

bool CBasicEngine::ExecThrow()
{
    get_token();
    if (m_nTokenType != TOK_FUNCTION)
    {
        ReportError(1);
        return false;
    }
    // The event is written like a function call, with its arguments in parentheses, so the name is
    // saved before they are read.
    std::wstring name = m_strToken;
    std::size_t mark = m_NameStack.size();
    CBasicVarArray args;
    GetParamList(args);
    // The result is ignored, so throwing an event without handlers is no error.
    EventThrow(CString(name), args);
    if (m_NameStack.size() > mark)
        m_NameStack.resize(mark);
    return true;
}

bool CBasicEngine::ExecSendMessage(CBasicVariable&, CBasicVarArray&, int)
{
    return true;
}

bool CBasicEngine::ExecGarbageCollection(CBasicVariable& result, CBasicVarArray&, int)
{
    // Returning from a call leaves its variables in the table. Called at level 1, this removes
    // those ending in `__#2`, the remains of calls made from here; globals, the current level and
    // deeper levels stay.
    std::wstring suffix = L"__#" + std::to_wstring(m_nLevel + 1);
    int removed = 0;
    for (auto it = m_Variables.begin(); it != m_Variables.end();)
    {
        const std::wstring& k = it->first;
        if (k.size() > suffix.size() && k.compare(k.size() - suffix.size(), suffix.size(), suffix) == 0)
        {
            // erase returns the next entry, so the loop must not advance the iterator itself in
            // this case.
            it = m_Variables.erase(it);
            ++removed;
        }
        else
            ++it;
    }
    result.SetValue(removed);
    return true;
}

bool CBasicEngine::ExecGetVarStats(CBasicVariable& result, CBasicVarArray&, int)
{
    // The two counts are collected in a fresh variable, so nothing that `result` held before ends
    // up among them. The first covers variables of all levels, the second the names now on the
    // stack.
    CBasicVariable r;
    r.AddItem(static_cast<int>(m_Variables.size()));
    r.AddItem(static_cast<int>(m_NameStack.size()));
    result.Set(r);
    return true;
}
