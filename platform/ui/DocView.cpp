/*
 * Builds, connects and takes down the document, frame and view windows. Opening runs inward: the
 * template creates the document, then the frame, whose WM_CREATE handler creates the view, whose
 * own WM_CREATE handler adds it to the document carried by the creation context. Teardown runs the
 * other way: a destroyed frame or view window deletes its C++ object, the view's destructor leaves
 * the document's list, and the document's destructor detaches it from its template. Document, view
 * and template hold plain pointers to one another, so each destructor here clears the pointers
 * that would otherwise dangle.
 */
#include "ui/DocView.h"

#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/MessageBox.h"

#include <algorithm>

namespace
{
// The window classes of views and frames: window-coloured background, double taps.
LPCTSTR ClassWithWindowBackground(LPCTSTR name)
{
    // Registers the class on first use; later calls find it through GetClassInfo and just return
    // the name. The name pointer goes into the window's create structure, so callers pass string
    // literals.
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, name, &wc))
    {
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProc;
        // Win32 takes a system colour index plus one in place of a brush handle; the added one
        // keeps index 0 from looking like no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = name;
        RegisterClass(&wc);
    }
    return name;
}

// A position is the list index plus one, so that the first element does not look like the null
// that ends a walk: index 0 becomes 1, index 1 becomes 2.
POSITION ToPos(size_t index)
{
    return reinterpret_cast<POSITION>(static_cast<UINT_PTR>(index + 1));
}
// Undoes ToPos: 1 gives index 0. The position must not be null, as 0 - 1 would wrap around to the
// largest size_t.
size_t FromPos(POSITION pos)
{
    return static_cast<size_t>(reinterpret_cast<UINT_PTR>(pos)) - 1;
}
} // namespace

// ---- CDocument ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

CDocument::~CDocument()
{
    // The views are not deleted here, just cut loose. Without this, a view destroyed later would
    // call RemoveView on a dead document from its destructor.
    for (CView* v : m_viewList)
        v->m_pDocument = nullptr;
    // The virtual call lets a single-document template forget its document too, so it does not
    // hand out a deleted one.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle)
{
    m_strTitle = lpszTitle ? lpszTitle : L"";
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = lpszPathName ? lpszPathName : L"";
    // ReverseFind gives -1 when the character is missing, so the later separator of either kind
    // wins. For "\Docs\a.txt" the last one is at 5 and Mid(6) gives the title "a.txt"; without a
    // separator -1 + 1 is 0 and the whole name is the title.
    int slash = std::max(m_strPathName.ReverseFind(L'\\'), m_strPathName.ReverseFind(L'/'));
    SetTitle(m_strPathName.Mid(slash + 1));
    if (bAddToMRU && !m_strPathName.IsEmpty())
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* pView)
{
    // Keeping duplicates out lets RemoveView erase a single entry and gives a view one OnUpdate
    // for each hint.
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView)
{
    auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    // A view that is not in the list is left untouched, including its document pointer, which may
    // name another document.
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const
{
    return m_viewList.empty() ? nullptr : ToPos(0);
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    // With two views, position 1 gives the first view and moves on to 2; position 2 gives the
    // second and becomes null. Since a position is an index, removing a view during a walk shifts
    // the later ones and one may be skipped.
    size_t i = FromPos(rPosition);
    CView* v = i < m_viewList.size() ? m_viewList[i] : nullptr;
    rPosition = i + 1 < m_viewList.size() ? ToPos(i + 1) : nullptr;
    return v;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A view may be added or removed by a hint: walk a copy.
    std::vector<CView*> views = m_viewList;
    // The current list is searched by pointer value before the view is used, so one that an
    // earlier hint deleted is not touched. A view added during the walk does not get this hint.
    for (CView* v : views)
        if (v != pSender && std::find(m_viewList.begin(), m_viewList.end(), v) != m_viewList.end())
            v->OnUpdate(pSender, lHint, pHint);
}

BOOL CDocument::OnNewDocument()
{
    // The title is not cleared here; OpenDocumentFile does that afterwards by setting an empty
    // path.
    DeleteContents();
    m_strPathName.Empty();
    m_bModified = FALSE;
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR)
{
    // The path is ignored: a derived class calls this first to get an empty, unmodified document
    // and then loads the file itself.
    DeleteContents();
    m_bModified = FALSE;
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR)
{
    // FALSE means not saved, so until a derived class overrides this, answering Yes in
    // SaveModified keeps the document open.
    return FALSE;
}

void CDocument::OnCloseDocument()
{
    // Close the frames of the views (destroying a frame removes and deletes its views), then
    // the document. The document stays alive until then.
    BOOL autoDelete = m_bAutoDelete;
    // While this is off, a nested OnCloseDocument, started by a window being destroyed, cannot
    // delete the document under the loop.
    m_bAutoDelete = FALSE;
    // Each pass takes the front view out of the list, so the loop ends. Normally destroying the
    // frame destroys the view window, PostNcDestroy deletes the view, and its destructor calls
    // RemoveView.
    while (!m_viewList.empty())
    {
        CView* v = m_viewList.front();
        CFrameWnd* frame = v->m_hWnd ? v->GetParentFrame() : nullptr;
        if (frame)
            frame->DestroyWindow();
        else if (v->m_hWnd)
            v->DestroyWindow();
        // The view may already be deleted here, so v is compared as a pointer and used only if the
        // list still holds it.
        if (!m_viewList.empty() && m_viewList.front() == v)
            RemoveView(v); // a view without a window, or one that outlived its frame
    }
    // Restored before the decision, so a document that its owner marked as not self-deleting
    // survives the close. After the delete neither this method nor its caller may touch the
    // document.
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    // A new document has an empty title, so the prompt then reads "Save changes to Untitled?".
    CString name = m_strTitle.IsEmpty() ? CString(L"Untitled") : m_strTitle;
    CString prompt;
    prompt.Format(L"Save changes to %s?", static_cast<LPCTSTR>(name));
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONQUESTION))
    {
    case IDYES:
        // Yes with no path counts as a failed save: the document stays open and modified.
        if (m_strPathName.IsEmpty() || !OnSaveDocument(m_strPathName))
            return FALSE;
        SetModifiedFlag(FALSE);
        return TRUE;
    case IDNO:
        // The modified flag stays set, so asking again before the document closes would show the
        // prompt again.
        return TRUE;
    // Anything but Yes or No, Cancel included, keeps the document open, so changes are dropped
    // only on an explicit No.
    default:
        return FALSE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd*)
{
    return SaveModified();
}

void CDocument::DeleteContents() {}

void CDocument::OnChangedViewList() {}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // The template is the last stop of this branch; the frame and the application are tried by
    // CFrameWnd::OnCmdMsg after it returns FALSE.
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- CView --------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
END_MESSAGE_MAP()

CView::~CView()
{
    // Covers views deleted by any route, with or without a window. RemoveView also calls
    // OnChangedViewList, so an override of that runs while the view is half destroyed and must not
    // use it.
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnPrepareDC(CDC*, void*) {}

void CView::OnInitialUpdate()
{
    // The null sender matches no view, so the default OnUpdate invalidates the whole view.
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView* pSender, LPARAM, CObject*)
{
    // UpdateAllViews already skips the sender; this test gives a direct call the same rule, that a
    // view does not repaint for its own hint.
    if (pSender != this)
        Invalidate(TRUE);
}

void CView::OnActivateView(BOOL, CView*, CView*) {}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    // CFrameWnd::CreateView passes no class name, so its views get this one; a class chosen by the
    // caller or a derived view is kept.
    if (!cs.lpszClass)
        cs.lpszClass = ClassWithWindowBackground(L"OrvaView");
    return CWnd::PreCreateWindow(cs);
}

void CView::PostNcDestroy()
{
    // The window owns the object, so a view must be allocated with new, and pointers to it are
    // dead once its window is destroyed.
    delete this;
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // The cast is unchecked: whoever creates a view must pass a CCreateContext or null as the
    // creation parameter.
    auto* context = lpcs ? static_cast<CCreateContext*>(lpcs->lpCreateParams) : nullptr;
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::OnDestroy()
{
    // The frame must drop its pointer before the view is deleted. Notification is off so that
    // OnActivateView does not run on a window that is going away.
    if (CFrameWnd* frame = GetParentFrame())
        if (frame->GetActiveView() == this)
            frame->SetActiveView(nullptr, FALSE);
    CWnd::OnDestroy();
}

void CView::OnPaint()
{
    CPaintDC dc(this);
    // Runs before OnDraw so that an override can set up the DC, such as its origin, for the
    // drawing.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

// ---- CFrameWnd ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_WM_ACTIVATE()
ON_WM_SETFOCUS()
ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

CFrameWnd::~CFrameWnd() = default;

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR, DWORD dwExStyle, CCreateContext* pContext)
{
    RECT r = rect;
    // LoadFrame passes an all-zero rectangle to get here and so fills the screen.
    if (IsRectEmpty(&r))
        r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The context belongs to the caller and often sits on its stack, so the member is set just for
    // the length of the creation call.
    m_pCreateContext = pContext;
    // Without WS_CHILD the frame is a top-level window, and the parent handle acts as its owner.
    // The context travels as the creation parameter to OnCreate.
    BOOL ok = CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle & ~WS_CHILD, r.left, r.top,
                       r.right - r.left, r.bottom - r.top, pParentWnd ? pParentWnd->m_hWnd : nullptr, nullptr,
                       pContext);
    m_pCreateContext = nullptr;
    return ok;
}

BOOL CFrameWnd::LoadFrame(UINT, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    CString title = AfxGetAppName();
    return Create(nullptr, title, dwDefaultStyle, RECT{0, 0, 0, 0}, pParentWnd, nullptr, 0, pContext);
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* obj = pContext->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(obj);
    if (!view)
    {
        delete obj;
        return nullptr;
    }
    // This size is provisional: OnCreate calls RecalcLayout afterwards, which places the view by
    // its id beside the control bars.
    RECT client;
    GetClientRect(&client);
    // A failed creation deletes the view (PostNcDestroy).
    if (!view->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, client, this, nID, pContext))
        return nullptr;
    return view;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* old = m_pViewActive;
    if (old == pViewNew)
        return;
    // Stored before the notifications, so a handler that asks GetActiveView already sees the new
    // view. The old view is told first, then the new one; either may be null.
    m_pViewActive = pViewNew;
    if (bNotify)
    {
        if (old)
            old->OnActivateView(FALSE, pViewNew, old);
        if (pViewNew)
            pViewNew->OnActivateView(TRUE, pViewNew, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST);
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    CView* view = m_pViewActive;
    // OnCreate activates the view only when it has a document, so a frame made without one finds
    // its view here by the pane id.
    if (!view)
    {
        if (HWND h = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
            view = dynamic_cast<CView*>(FromHandlePermanent(h));
        if (view)
            SetActiveView(view, FALSE);
    }
    if (view)
        view->SendMessage(WM_INITIALUPDATE);
    if (pDoc && view)
    {
        // Every view of the document gets its initial update.
        POSITION pos = pDoc->GetFirstViewPosition();
        while (pos)
        {
            CView* v = pDoc->GetNextView(pos);
            v->OnInitialUpdate();
        }
    }
    if (bMakeVisible)
    {
        // Shown after the initial updates, so the first paint, forced at once by UpdateWindow,
        // draws a view that is already set up.
        ShowWindow(SW_SHOW);
        UpdateWindow();
    }
}

void CFrameWnd::OnUpdateCmdUI()
{
    if (m_hCommandBar)
        if (auto* bar = dynamic_cast<CCeCommandBar*>(FromHandlePermanent(m_hCommandBar)))
            bar->OnUpdateCmdUI(this, m_bAutoMenuEnable);
    // The command bar may also be a child of the frame; skipping it keeps its update handlers from
    // running twice.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        if (c == m_hCommandBar)
            continue;
        if (auto* bar = dynamic_cast<CCeCommandBar*>(FromHandlePermanent(c)))
            bar->OnUpdateCmdUI(this, m_bAutoMenuEnable);
    }
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // This one call also covers the document and its template. The first object to take the
    // command ends the route, so a view can override what the frame or application would do.
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = ClassWithWindowBackground(L"OrvaFrame");
    return CWnd::PreCreateWindow(cs);
}

void CFrameWnd::PostNcDestroy()
{
    // Frames must be allocated with new too; this also runs after a failed creation, so the
    // creator must not delete the frame again.
    delete this;
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    return CWnd::PreTranslateMessage(pMsg);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    auto* context = lpcs ? static_cast<CCreateContext*>(lpcs->lpCreateParams) : nullptr;
    if (context && context->m_pNewViewClass)
    {
        // Returning -1 makes the window creation fail, so a frame that cannot get its view does
        // not survive.
        if (!CreateView(context, AFX_IDW_PANE_FIRST))
            return -1;
    }
    if (context && context->m_pCurrentDoc)
    {
        if (HWND h = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST))
            if (auto* view = dynamic_cast<CView*>(FromHandlePermanent(h)))
                SetActiveView(view, FALSE);
    }
    // The first frame created becomes the main window, which decides in OnDestroy whether the
    // program ends.
    if (CWinApp* app = AfxGetApp(); app && !app->m_pMainWnd)
        app->m_pMainWnd = this;
    // Must follow the creation of the view, or there would be no pane to place.
    RecalcLayout();
    return 0;
}

void CFrameWnd::OnDestroy()
{
    CWinApp* app = AfxGetApp();
    // Cleared first, so that nothing reaches a view through the frame while its child windows are
    // destroyed.
    m_pViewActive = nullptr;
    // Destroying any other frame leaves the message loop running.
    if (app && app->m_pMainWnd == this)
    {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    CWnd::OnDestroy();
}

void CFrameWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

void CFrameWnd::OnClose()
{
    CDocument* doc = GetActiveDocument();
    CWinApp* app = AfxGetApp();
    // A refusal, such as Cancel in the save prompt, leaves the window and document as they are.
    if (doc && !doc->CanCloseFrame(this))
        return;
    if (doc && app && app->m_pMainWnd == this)
    {
        // Closing the main frame closes its document with it.
        doc->OnCloseDocument();
        return;
    }
    // Reached without an active document or for a frame that is not the main window; only the
    // window goes, and the document is not closed here.
    DestroyWindow();
}

void CFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CWnd::OnActivate(nState, pWndOther, bMinimized);
    // Keys go to the focus window, so the active view takes the focus whenever the frame is
    // activated.
    if (nState != WA_INACTIVE && m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd)
{
    if (m_pViewActive && m_pViewActive->m_hWnd)
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(pOldWnd);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    if (bSysMenu || !pPopupMenu)
        return;
    // Update each item of the popup from the update handlers (items without a handler are
    // disabled when no command handler exists either).
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        // Separators have id 0 and items that open a submenu give -1; neither has a command to
        // update.
        if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
            continue;
        state.m_pSubMenu = nullptr;
        // Ids from 0xF000 up still run their update handlers, but are not disabled for lack of a
        // command handler.
        state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    }
}

CFrameWnd* CWnd::GetParentFrame() const
{
    // The search starts at the parent, so a frame does not find itself; the nearest enclosing
    // frame wins.
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h))
        if (auto* f = dynamic_cast<CFrameWnd*>(FromHandlePermanent(h)))
            return f;
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    CFrameWnd* top = nullptr;
    // Starts at the window itself and keeps overwriting the result, so the outermost frame in the
    // parent chain is left at the end.
    for (HWND h = m_hWnd; h; h = ::GetParent(h))
        if (auto* f = dynamic_cast<CFrameWnd*>(FromHandlePermanent(h)))
            top = f;
    return top;
}

// ---- Templates ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass)
{
}

CDocTemplate::~CDocTemplate() = default;

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    CObject* obj = m_pDocClass->CreateObject();
    auto* doc = dynamic_cast<CDocument*>(obj);
    if (!doc)
    {
        delete obj;
        return nullptr;
    }
    // Virtual, so CSingleDocTemplate also records the document as its only one.
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd*)
{
    if (!m_pFrameClass)
        return nullptr;
    CObject* obj = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(obj);
    if (!frame)
    {
        delete obj;
        return nullptr;
    }
    // Lives on the stack: the frame and view read it in their WM_CREATE handlers, before LoadFrame
    // returns, and must not keep a pointer to it.
    CCreateContext context;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    // The frame is created hidden; InitialUpdateFrame shows it. A failed creation deletes it.
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPED, nullptr, &context))
        return nullptr;
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    // OpenDocumentFile passes null when the document it reuses has no view, and hence no known
    // frame.
    if (pFrame)
        pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument* pDoc)
{
    if (pDoc)
        pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    // A document that has since been given to another template keeps its pointer.
    if (pDoc && pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments(BOOL)
{
    POSITION pos = GetFirstDocPosition();
    while (pos)
    {
        // GetNextDoc moves the position on before the close, which may delete the document.
        CDocument* doc = GetNextDoc(pos);
        if (doc)
            doc->OnCloseDocument();
    }
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    if (m_pOnlyDoc)
    {
        CDocument* doc = m_pOnlyDoc;
        m_pOnlyDoc = nullptr;
        // The document outlives the template here. Without this its destructor would call
        // RemoveDocument on a deleted template.
        doc->m_pDocTemplate = nullptr;
    }
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    CDocTemplate::AddDocument(pDoc);
    // A previous document is replaced but not deleted or detached; OpenDocumentFile avoids that by
    // creating one only when there is none.
    m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    CDocTemplate::RemoveDocument(pDoc);
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const
{
    // With at most one document the position is a mere marker: 1 for one to come, null for the
    // end. GetNextDoc tests it and sets it to null, so a walk takes one step.
    return m_pOnlyDoc ? reinterpret_cast<POSITION>(static_cast<UINT_PTR>(1)) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const
{
    CDocument* doc = rPos ? m_pOnlyDoc : nullptr;
    rPos = nullptr;
    return doc;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible)
{
    CDocument* doc = m_pOnlyDoc;
    CFrameWnd* frame = nullptr;
    bool created = false;
    if (doc)
    {
        // Reuse the document and its frame.
        POSITION pos = doc->GetFirstViewPosition();
        // The frame is found through the first view and stays null when the document has no view.
        if (CView* v = pos ? doc->GetNextView(pos) : nullptr)
            frame = v->GetParentFrame();
    }
    else
    {
        doc = CreateNewDocument();
        if (!doc)
            return nullptr;
        created = true;
        frame = CreateNewFrame(doc, nullptr);
        if (!frame)
        {
            // No window is left to close the document, so it is detached and deleted here; the
            // failed frame has already deleted itself.
            RemoveDocument(doc);
            delete doc;
            return nullptr;
        }
    }
    // The frame and view already exist, so hints sent while loading reach the view; its initial
    // update comes after the load.
    BOOL ok = lpszPathName ? doc->OnOpenDocument(lpszPathName) : doc->OnNewDocument();
    if (!ok)
    {
        // A document that was reused stays open with its frame after a failure, though the base
        // OnOpenDocument has emptied its contents by then.
        if (created)
        {
            frame->DestroyWindow();
            // Destroying the frame deletes the frame and view but normally not the document. The
            // test guards against deleting it twice if it went away with them.
            if (m_pOnlyDoc == doc)
            {
                RemoveDocument(doc);
                delete doc;
            }
        }
        return nullptr;
    }
    // Set after the load succeeded, so a path that failed to open does not enter the recent file
    // list. A new document gets an empty path and title and stays out of that list.
    if (lpszPathName)
        doc->SetPathName(lpszPathName);
    else
        doc->SetPathName(L"", FALSE);
    CWinApp* app = AfxGetApp();
    // OnCreate normally did this already; it matters when a reused frame finds the application
    // without a main window.
    if (app && !app->m_pMainWnd && frame)
        app->m_pMainWnd = frame;
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}
