// The state and the statement machinery of one interpreter (internal to the library). COrvaBasic
// holds it through a shared pointer; every run into the engine holds another, so the engine
// outlives an interpreter destroyed while one of its scripts is running.
#pragma once

#include "basic/COrvaBasic.h"
#include "ui/ModalLoops.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CFile;
class CTextFile;
class CDbf;
class CWnd;
class CException;
class CScriptTimerWnd;
class CScriptSerialPort;
struct CPropertyPageInfo;
struct EXCEPINFO;
struct IDispatch;

enum BASIC_TOKEN_TYPE : std::int32_t
{
    TOK_NONE = 0,
    TOK_DELIMITER = 1,
    TOK_VARIABLE = 2,
    TOK_FIELD = 3,
    TOK_PROPERTY = 4,
    TOK_NUMBER = 5,
    TOK_COMMAND = 6,
    TOK_NAME = 7,
    TOK_STRING = 8,
    TOK_LABEL = 9,
    TOK_FUNCTION = 10,
    TOK_COMMENT = 11,
    TOK_KEYWORD = 12
};

enum TYPE_DEFINITION : std::int32_t
{
    TYPE_NONE = 0,
    TYPE_CHAR = 1,
    TYPE_SHORT = 2,
    TYPE_INTEGER = 3,
    TYPE_FLOAT = 4,
    TYPE_DOUBLE = 5,
    TYPE_STRING = 6
};

// Entry of the control stack shared by `for` and `do` loops.
struct CStackData
{
    std::wstring m_strName;
    double m_dValue = 0;
    std::uint32_t m_nPosition = 0;
    bool m_bActive = false;
};

struct CTypeField
{
    std::wstring m_strName;
    std::uint32_t m_nOffset = 0;
    TYPE_DEFINITION m_nType = TYPE_NONE;
    std::int32_t m_nCount = 1;
    bool m_bIndirect = false;
    std::uint32_t Size() const;
};

// A user type, and each structure variable's own copy of it. The data block is zero-filled; an
// indirect (one-element string) field holds a pointer-sized slot, null meaning the empty text.
struct CTypeStructure
{
    std::vector<CTypeField> m_Fields;
    std::vector<unsigned char> m_Data;
    std::uint32_t m_nSize = 0;
    // Texts that indirect fields point to, owned by the structure.
    std::vector<std::unique_ptr<std::wstring>> m_Texts;
};

struct CFileHolder
{
    std::unique_ptr<CFile> m_pFile;
    std::unique_ptr<CTextFile> m_pText;
    CFile* File() const;
};

struct CFileFormatObj
{
    virtual ~CFileFormatObj() = default;
    std::int32_t m_nKind = 0;
};

class CBasicEngine : public std::enable_shared_from_this<CBasicEngine>
{
public:
    explicit CBasicEngine(COrvaBasic* pOwner);
    ~CBasicEngine();

    // Entry points from COrvaBasic.
    bool ExecuteProgram(const CString& strPath);
    void ReportError(int nError);
    bool EventThrow(const CString& strName, CBasicVarArray& args);
    // Called when the interpreter object goes: the script stops at the next statement.
    void Abandon();
    // Called when the program is closing (a close request is held): the running program and
    // handlers end at their next statement, a box still asked for answers as Cancel, and no
    // held event, watch or tick runs any more.
    void EndForClose();

    // Tokenizer.
    BASIC_TOKEN_TYPE get_token();
    void putback();
    bool FindEOL();
    bool GoPastEOL();
    int LookupCommand(const std::wstring& name) const;
    int LookupKeyword(const std::wstring& name) const;
    int LookupFunction(const std::wstring& name, CFuncDesc* pDesc);
    bool AddFunction(const CFuncDesc& desc);
    void BuildFunctionTable();

    // Execution.
    bool Exec_command();
    bool DispatchCommand();
    // Cuts the expression name stack back to its size when the running statement began: what
    // the statement's own operands pushed goes, what an enclosing call is still reading stays.
    void CutNameStack();
    bool Rewind();
    bool Rewind(std::uint32_t pos);
    bool IsEndOfProgram() const { return m_nPos >= m_nEndPos; }
    CString GetCurrentLine();
    bool Decrypt();
    void ExecEncrypt(std::string& plain);
    bool Halted() const { return m_bHalt; }
    bool CountStep();

    // Expressions.
    void get_exp(CBasicVariable& result);
    void level2(CBasicVariable& result);
    void level3(CBasicVariable& result);
    void level4(CBasicVariable& result);
    void level5(CBasicVariable& result);
    void level6(CBasicVariable& result);
    void primitive(CBasicVariable& result);
    void ComputeOperation(wchar_t op, CBasicVariable& left, CBasicVariable& right);
    void ComputeArithmetic(wchar_t op, double& left, double right);
    int GetLogOperation();
    bool ExecLogicalStatement();

    // Statements.
    bool assignment();
    bool ExecPrint();
    bool ExecIf();
    bool ExecElse();
    bool ExecDoWhile();
    bool ExecLoop();
    bool ExecFor();
    bool ExecNext();
    bool ExecGoto();
    bool FindLastPair(int open, int close, int middle);
    bool LabelsScan();

    // Variables.
    void AddScopeLevelExtension(std::wstring& name) const;
    CBasicVariable* FindVariable(std::wstring& name);
    std::wstring GetVariableName(const std::wstring& name);
    bool SetVariableDirect(const std::wstring& name, const CBasicVariable& value, int index, bool global);
    bool CopyVariable(const std::wstring& name, const CBasicVariable& value, bool global);
    bool SetVariableSize(const std::wstring& name, int size, bool global);
    bool VariableUndefine(const std::wstring& name);
    int GetVariableSize(const std::wstring& name);
    bool GetIndex(int& index);
    void ObjectVariablesFree(int level);
    bool ExecDim(bool global);
    bool ExecType();
    TYPE_DEFINITION KeywordToType(int keyword) const;
    CTypeStructure* FindStruct(const std::wstring& name);
    bool FindStructVariable(const std::wstring& name, const std::wstring& field, CBasicVariable& out,
                            bool report);
    bool SetStructVariable(const std::wstring& name, const std::wstring& field, const CBasicVariable& value);

    // Functions.
    bool ExecFunction(CBasicVariable& result);
    bool ExecCall();
    bool ExecUserFunction(const std::wstring& name, CBasicVariable& result, CBasicVarArray& args,
                          bool noResult);
    bool ExecReturn();
    int GetParamList(CBasicVarArray& args);
    int GetParamGroup(CBasicVarArray& args);
    bool ExecCustomFunction(const CFuncDesc& desc, CBasicVariable& result, CBasicVarArray& args);
    void NoteCallArgNames(std::size_t mark, std::size_t count);

    // Events.
    // How an event raised from outside the script's statements waits while a handler of another
    // such event runs in this interpreter or its error box is up: in order behind the others, as
    // the newest of its name only (a stream of fixes, shots, redraws or ticks), or not at all (the
    // notifications of the script's own dialogs, which a handler that opened one needs).
    enum class EHold
    {
        Queued,
        Newest,
        Never
    };
    // Raises an event from outside the script's statements: the host's events, timer ticks,
    // dialog notifications. A handler of such an event never starts inside another one: while one
    // runs, or the error box is up, the event is held, and the held events are delivered one
    // after the other once the outermost handler has returned. An error box's Cancel leaves
    // through here as the user-abort exception. False when nothing handles the event.
    bool RaiseOutside(const CString& event, CBasicVarArray& args, EHold hold, bool tick = false);
    // Delivers the held events when no handler runs and no error box is up.
    void DeliverHeld();
    bool EventAdd(const std::wstring& event, const std::wstring& handler);
    bool EventRemove(const std::wstring& event, const std::wstring& handler);
    bool ExecEvent();
    bool ExecWatch();
    bool ExecThrow();

    // Built-in families.
    bool ExecArithmetics(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecTimeFunc(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecStringOperation(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecSendMessage(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecGarbageCollection(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecGetVarStats(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecFileOperation(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecFileDlg(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecAsk(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecFindFiles(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecDBFOperation(CBasicVariable& result, CBasicVarArray& args, int type);

    // Files and tables.
    bool ExecOpenFile();
    bool ExecCloseFile();
    void FileAddObj(int number, std::unique_ptr<CFileHolder> holder);
    CFileHolder* FileFindObj(int number);
    bool FileCloseObj(int number);
    void FileCloseAll();
    int FileFormatAddObj(std::unique_ptr<CFileFormatObj> obj);
    CFileFormatObj* FileFormatFindObj(std::uint16_t handle);
    bool FileFormatCloseObj(std::uint16_t handle);
    void FileFormatCloseAll();

    // Maps, windows and data exchange.
    using CBasicMap = std::unordered_map<std::wstring, std::unique_ptr<CBasicVariable>>;
    bool ExecMap();
    bool MapAdd(const std::wstring& map);
    CBasicMap* MapLookup(const std::wstring& map);
    bool MapClear(const std::wstring& map);
    bool MapAddToMap(const std::wstring& map, const std::wstring& key, const CBasicVariable& value);
    bool MapGetFromMap(const std::wstring& map, const std::wstring& key, CBasicVariable& value);
    bool MapRemoveFromMap(const std::wstring& map, const std::wstring& key);
    bool MapGetKeys(const std::wstring& map, CBasicVariable& keys);
    bool MapGetValues(const std::wstring& map, CBasicVariable& values);
    bool ExecMapOperation(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecWindowHandle(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecCopyData(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecPopupMenu(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecPointOffset(CBasicVariable& result, CBasicVarArray& args, int type);
    bool ExecGetControlValue(CBasicVariable& result, CBasicVarArray& args, int type);

    // Native libraries, included scripts, child scripts and programs.
    bool ExecDeclare();
    std::uint32_t GetReturnTypeDef(const std::wstring& word, bool& ok) const;
    bool ExecExternalFunction(const CFuncDesc& desc, CBasicVariable& result, CBasicVarArray& args);
    bool LoadLibraries();
    bool ExecLibrary(const std::wstring& file);
    bool ExecInclude(const std::wstring& file);
    std::wstring ResolveScriptFile(const std::wstring& file) const;
    bool ExecRun(bool script);

    // Automation objects.
    bool ExecCreateObject(CBasicVariable& result, CBasicVarArray& args, int type);
    // The object in the variable before the first point of a dotted name (errors 37 and 31), and
    // the name after that point.
    IDispatch* FindObjectVariable(const std::wstring& dottedName, std::wstring& member);
    bool GetDispID(IDispatch* pDispatch, const std::wstring& name, std::int32_t& dispid);
    void GetObjectProperty(IDispatch* pDispatch, const std::wstring& name, CBasicVariable& out);
    bool SetObjectProperty(const std::wstring& objectVariable, CBasicVariable& value);
    bool ExecAutomationMethod(const std::wstring& dottedName, CBasicVariable& result, CBasicVarArray& args,
                              int flag);
    bool HandleAutomationError(std::int32_t status, EXCEPINFO* info);
    void ShowException(CException* e);

    // Timer.
    bool ExecTimerStart();
    bool ExecTimerStop();

    // COM ports.
    bool ExecComPortOperation(CBasicVariable& result, CBasicVarArray& args, int type);
    bool COMPortAdd(std::uint16_t port, std::unique_ptr<CScriptSerialPort> object);
    CScriptSerialPort* COMPortFind(std::uint16_t port);
    bool COMPortClose(std::uint16_t port);
    void COMPortCloseAll();

    // Script dialogs and their controls.
    bool ExecDialog();
    bool ExecPropertySheet();
    std::unique_ptr<CPropertyPageInfo> ExecPropertyPage();
    bool ReadDialogBlock(CWnd* pDialog, std::vector<std::uint8_t>& tmpl, int& count, bool page);
    bool ExecControl(std::vector<std::uint8_t>& itemTemplate, int& size, std::wstring& handler, int& id);
    HWND GetControlWindow(int id);
    void GetControlValue(HWND control, CBasicVariable& value);
    bool ExecControlValue(HWND control);
    bool ExecControlSelection(HWND control);
    bool ExecAlterControl();
    bool ExecSetFocus();
    bool ExecCloseDialog();
    // Runs a handler of a window-procedure boundary (timer tick, dialog notification): the abort of
    // an error box's Cancel ends the script there instead of leaving through the window layer.
    bool RaiseFromWindow(const CString& event, const CBasicVariable& value, EHold hold, bool tick = false);
    // Ends the script after Cancel in an error box: its handlers, held events, watches and timer
    // go, its COM ports close and the dialogs it opened end.
    void EndAfterCancel();
    // Ends the script when memory it asked for could not be had: its error (50) is reported and
    // it ends as after Cancel; the program goes on.
    void EndAfterNoMemory();
    void EndOpenDialogs();

    // Message boxes of the script (print, errors, ask).
    int Box(const CString& text, unsigned type);

    COrvaBasic* m_pOwner;
    bool m_bAbandoned = false;
    bool m_bHalt = false;
    std::uint64_t m_nStepLimit = 0;
    std::uint64_t m_nSteps = 0;
    int m_nRunning = 0;

    CString m_strFileName;
    std::wstring m_strProgram;
    std::uint32_t m_nPos = 0;
    std::uint32_t m_nLength = 0;
    std::uint32_t m_nEndPos = 0;

    std::unordered_map<std::wstring, std::unique_ptr<CBasicVariable>> m_Variables;
    std::unordered_map<std::wstring, std::uint32_t> m_Labels;
    std::unordered_map<std::wstring, CFuncDesc> m_FunctionTable;
    std::map<int, std::unique_ptr<CFileHolder>> m_Files;
    std::vector<std::unique_ptr<CFileFormatObj>> m_FileFormats;
    std::unordered_map<std::wstring, CTypeStructure> m_Types;
    std::unordered_map<std::wstring, std::unique_ptr<CTypeStructure>> m_StructVars;
    std::vector<std::wstring> m_NameStack;
    std::map<std::wstring, std::vector<CString>> m_EventTable;
    std::vector<CStackData> m_ControlStack;
    std::vector<std::uint32_t> m_PositionStack;

    CString m_strLastError;
    bool m_bStop = false;
    int m_nCommand = 0;
    int m_nLevel = 1;
    int m_nFunction = 0;
    int m_nKeyword = 0;
    std::uint32_t m_nFuncPos = 0;
    std::wstring m_strFuncName;
    BASIC_TOKEN_TYPE m_nTokenType = TOK_NONE;
    BASIC_TOKEN_TYPE m_nPrevTokenType = TOK_NONE;
    std::wstring m_strToken;
    std::wstring m_strField;
    int m_nIndex = 0;
    std::size_t m_nNameMark = 0;
    // The size of the expression name stack when the innermost running statement began.
    std::size_t m_nStatementMark = 0;
    bool m_bResident = false;
    // Nesting of expressions and calls on the native stack, bounded so that deep scripts end
    // with an error instead of overflowing it.
    int m_nDepth = 0;
    // Scratch for lower-cased lookups.
    std::wstring m_strLower;

    std::unordered_map<std::wstring, CBasicMap> m_Maps;
    std::map<std::uint16_t, std::unique_ptr<CScriptSerialPort>> m_ComPorts;
    std::uint32_t m_nTimerId = 0;
    CScriptTimerWnd* m_pTimerWnd = nullptr;   // destroys itself once its window is gone
    std::vector<CWnd*> m_DialogStack;         // open script dialogs and sheets, innermost last
    std::vector<void*> m_GdiObjects;          // fonts made by `alter ... font`
    std::vector<std::uint8_t> m_LastTemplate; // the dialog template built last (read by tests)
    bool m_bCancelled = false;                // Cancel in an error box ended the script
    bool m_bClosing = false;                  // the program is closing: nothing runs, boxes cancel
    // Handlers of events raised from outside the script that are running now, nested ones counted.
    int m_nOutsideHandlers = 0;
    // An event held while a handler ran: its name, a copy of its arguments (values, never
    // pointers into the program), and whether it is a tick of the script's timer.
    struct CHeldEvent
    {
        CString m_strName;
        CBasicVarArray m_Args;
        bool m_bTick = false;
        std::wstring m_strKey;       // the name in lower case
        std::uint64_t m_nStream = 0; // of a stream's event, its number (0 for a one-off event)
    };
    std::deque<CHeldEvent> m_Held;
    // At most this many one-off events are held (see RaiseOutside), and of each stream its newest
    // event, whose number is kept under the stream's name.
    static constexpr std::size_t kMaxHeldEvents = 1000;
    std::size_t m_nHeldOneOffs = 0;
    std::size_t m_nHeldDropped = 0; // one-off events dropped since the held ones were delivered
    std::unordered_map<std::wstring, std::uint64_t> m_HeldStreams;
    std::uint64_t m_nHeldNumber = 0;
    // A stream's event held before a newer one of its stream.
    bool IsStaleHeld(const CHeldEvent& held) const;
    void ClearHeld();
    // The error box of this interpreter: one at a time.
    CBoxSource m_ErrorBox;
    // Variable names of the arguments of the call being made (one per argument, empty for an
    // argument that is no plain variable; empty when they could not be told apart).
    std::vector<std::wstring> m_CallArgNames;
};

// Counts one level of nesting for as long as it lives.
struct CNestingGuard
{
    int& depth;
    explicit CNestingGuard(int& d) : depth(d) { ++depth; }
    ~CNestingGuard() { --depth; }
    CNestingGuard(const CNestingGuard&) = delete;
    CNestingGuard& operator=(const CNestingGuard&) = delete;
};
