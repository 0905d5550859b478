// The tree view: items with a text, normal and selected images, a state (selected, expanded,
// bold, state image) and a parameter, under a parent item or at the top level. Expanding and
// collapsing ask the parent first (TVN_ITEMEXPANDING, a non-zero answer vetoes) and tell it
// after (TVN_ITEMEXPANDED); selecting does the same with TVN_SELCHANGING / TVN_SELCHANGED. A tap
// on an item's button expands or collapses it, a tap on its state image (TVS_CHECKBOXES) toggles
// the check, a tap elsewhere on the row selects it; taps send NM_CLICK and double taps NM_DBLCLK
// (a double tap does not expand by itself: the parent decides what it means). Item handles stay
// unique for the life of the control, so a stale handle is refused rather than misread.
#include "ui/ControlImpl.h"
#include "ui/Controls.h"
#include "ui/ImageList.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace orva_ctl
{
namespace
{
using Id = ULONG_PTR;

// One item. Relations are stored as ids, with parent 0 for the top level, and kids holds the
// children in display order.
struct Node
{
    Id parent = 0;
    std::vector<Id> kids;
    std::wstring text;
    // Set when the parent supplies the text on demand; text is then empty and Text() asks for it.
    bool textCallback = false;
    int image = 0;
    int selImage = 0;
    // TVIS_ bits, with the state image index in bits 12 to 15.
    UINT state = 0;
    LPARAM param = 0;
    int children = 0; // cChildren: 1 shows a button before the children are added
};

// The state and behaviour of one tree window. Every item is an entry in nodes, and its id stands
// in one list, either roots or its parent's kids. The single ids (caret, dropHilite, firstVisible,
// editItem) use 0 for none, and Delete must clear them when their item goes. Notifications run
// parent code that may change the tree, so pointers to nodes are fetched again after them.
struct TreeState
{
    HWND hwnd = nullptr;
    // A std::map keeps references to other entries valid when one is inserted or erased.
    std::map<Id, Node> nodes;
    std::vector<Id> roots;
    // Only counts up, so a deleted item's handle is never given to a new item. It starts at 1
    // because 0 means none.
    Id next = 1;
    Id caret = 0;
    Id dropHilite = 0;
    // Kept as an id and not as a row number, so the top row stays the same item when rows are
    // inserted or removed above it.
    Id firstVisible = 0;
    int indent = 19;
    // Indexed by TVSIL_ value. The lists belong to the caller; the tree only draws from them.
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    // Non-null only while a label is being edited; editItem is then the item it belongs to.
    HWND edit = nullptr;
    Id editItem = 0;
    StylusDrag drag;
    // Stops SyncScroll from entering itself: changing the bar can resize the client area, and
    // WM_SIZE calls SyncScroll again.
    bool syncing = false;
    // The -1 values differ from every real range, so the first SyncScroll sets the bar.
    int shownBar[3] = {-1, -1, -1}; // the range, page and position last set

    DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }
    void Redraw()
    {
        // Comes before the repaint because it may correct firstVisible, from which painting
        // starts.
        SyncScroll();
        ::InvalidateRect(hwnd, nullptr, TRUE);
    }

    int PerPage() const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // Counts whole rows: 100 pixels at 16 per row give 6. The minimum of 1 keeps paging moving
        // in a window lower than one row.
        return std::max(1, static_cast<int>(rc.bottom) / ItemHeight());
    }

    // The vertical scroll bar follows the rows shown: it shows while they do not fit, and the top
    // row never leaves empty room below the last one. Showing the bar narrows the client area,
    // which can change nothing vertically, so one pass is enough.
    void SyncScroll()
    {
        if (syncing || (Style() & TVS_NOSCROLL))
            return;
        syncing = true;
        std::vector<Id> vis = Visible();
        const int count = static_cast<int>(vis.size());
        const int per = PerPage();
        // With 20 rows of which 6 fit, the last allowed top row is 14, so a top of 17 becomes 14.
        // With fewer rows than fit it is 0.
        const int top = std::clamp(TopIndex(vis), 0, std::max(0, count - per));
        firstVisible = count ? vis[static_cast<size_t>(top)] : 0;
        // The range ends at the last row index, so the example above gives 19, 6 and 14.
        const int want[3] = {std::max(0, count - 1), per, top};
        // Redraw runs after nearly every change, so the bar is touched only when one of its values
        // differs.
        if (!std::equal(want, want + 3, shownBar))
        {
            std::copy(want, want + 3, shownBar);
            SetViewBar(hwnd, SB_VERT, want[0], want[1], want[2]);
        }
        syncing = false;
    }

    // Accepts any row number and clamps it, so callers may pass -1 or the row count.
    void ScrollToRow(int row)
    {
        std::vector<Id> vis = Visible();
        if (vis.empty())
            return;
        row = std::clamp(row, 0, std::max(0, static_cast<int>(vis.size()) - PerPage()));
        // A scroll that changes nothing returns before it can close an open label editor.
        if (vis[static_cast<size_t>(row)] == firstVisible)
            return;
        // The editor sits at the row's old position, so the edit is finished, keeping the typed
        // text if the parent accepts it, before the rows move.
        if (edit)
            EndEdit(false);
        firstVisible = vis[static_cast<size_t>(row)];
        Redraw();
    }

    void OnScroll(WPARAM wParam)
    {
        const int top = TopIndex(Visible());
        switch (LOWORD(wParam))
        {
        case SB_LINEUP:
            ScrollToRow(top - 1);
            break;
        case SB_LINEDOWN:
            ScrollToRow(top + 1);
            break;
        case SB_PAGEUP:
            // Pages move by the full number of whole rows: with 6 per page, top row 0 is followed
            // by 6.
            ScrollToRow(top - PerPage());
            break;
        case SB_PAGEDOWN:
            ScrollToRow(top + PerPage());
            break;
        case SB_TOP:
            ScrollToRow(0);
            break;
        case SB_BOTTOM:
            // One past the last row on purpose; ScrollToRow clamps it to the last full page.
            ScrollToRow(static_cast<int>(Visible().size()));
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            ScrollToRow(static_cast<SHORT>(HIWORD(wParam)));
            break;
        default:
            break;
        }
    }

    static HTREEITEM H(Id id) { return reinterpret_cast<HTREEITEM>(id); }
    // The gate for handles from outside: a stale or foreign one becomes 0. TVI_ROOT is no item
    // either, so messages that allow it test IsRootHandle first.
    Id Lookup(HTREEITEM h) const
    {
        Id id = reinterpret_cast<Id>(h);
        return nodes.count(id) ? id : 0;
    }
    // Null for 0 and for deleted ids, which lets callers check whether an item survived a
    // notification.
    Node* Get(Id id)
    {
        auto it = nodes.find(id);
        return it == nodes.end() ? nullptr : &it->second;
    }
    // The parent must be 0 or an existing id, because the map's index operator would create an
    // empty node for an unknown one.
    std::vector<Id>& Siblings(Id parent) { return parent ? nodes[parent].kids : roots; }
    bool IsRootHandle(HTREEITEM h) const { return h == nullptr || h == TVI_ROOT; }

    // For a callback item this sends TVN_GETDISPINFO, so reading a text can run parent code.
    std::wstring Text(Id id)
    {
        Node* n = Get(id);
        if (!n)
            return {};
        if (!n->textCallback)
            return n->text;
        // Room for 260 characters and the terminator.
        std::vector<wchar_t> buf(261, L'\0');
        NMTVDISPINFO di{};
        di.item.mask = TVIF_TEXT;
        di.item.hItem = H(id);
        di.item.pszText = buf.data();
        di.item.cchTextMax = static_cast<int>(buf.size());
        di.item.lParam = n->param;
        NotifyParent(hwnd, &di.hdr, TVN_GETDISPINFO);
        if (!di.item.pszText)
            return {};
        // The parent may point pszText at a string of its own instead of filling the buffer; it is
        // copied at once into the returned string.
        if (di.item.pszText != buf.data())
            return di.item.pszText;
        // Ends the text even when the parent filled the buffer completely.
        buf.back() = L'\0';
        return buf.data();
    }

    // A positive announced count is enough, so the parent can add the children only when
    // TVN_ITEMEXPANDING arrives.
    bool HasChildren(Id id)
    {
        Node* n = Get(id);
        return n && (!n->kids.empty() || n->children > 0);
    }

    // The items shown: top-level items and the children of expanded items, in order.
    std::vector<Id> Visible()
    {
        std::vector<Id> out;
        // A depth-first walk with its own stack of lists and positions. With A expanded over a1
        // and a2, followed by B, it yields A, a1, a2, B.
        std::vector<std::pair<const std::vector<Id>*, size_t>> stack{{&roots, 0}};
        while (!stack.empty())
        {
            auto& [list, at] = stack.back();
            if (at >= list->size())
            {
                stack.pop_back();
                continue;
            }
            // The position advances before the push below, since growing the stack may move its
            // storage and leave list and at dangling.
            Id id = (*list)[at++];
            out.push_back(id);
            Node& n = nodes[id];
            if ((n.state & TVIS_EXPANDED) && !n.kids.empty())
                stack.emplace_back(&n.kids, 0);
        }
        return out;
    }
    // The number of ancestors: 0 for a top-level item.
    int Level(Id id)
    {
        int level = 0;
        for (Node* n = Get(id); n && n->parent; n = Get(n->parent))
            ++level;
        return level;
    }
    // Computed on each call, so a new font or image list takes effect without a cached height to
    // refresh. A font 13 high gives 16; a 16-pixel icon raises that to 17.
    int ItemHeight() const
    {
        int h = 16;
        // A memory device context allows measuring outside painting. The old font is selected back
        // before the context is deleted.
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, ControlFont(hwnd));
        TEXTMETRIC tm{};
        if (::GetTextMetrics(dc, &tm))
            h = std::max<int>(h, tm.tmHeight + 2);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        int cx = 0, cy = 0;
        if (images[TVSIL_NORMAL] && ::ImageList_GetIconSize(images[TVSIL_NORMAL], &cx, &cy))
            h = std::max(h, cy + 1);
        return h;
    }
    // Falls back to row 0 when the former top item was deleted or lies in a branch that has been
    // collapsed.
    int TopIndex(const std::vector<Id>& vis) const
    {
        auto it = std::find(vis.begin(), vis.end(), firstVisible);
        return it == vis.end() ? 0 : static_cast<int>(it - vis.begin());
    }
    // Horizontal layout of a row: button, state image, image, text.
    struct RowLayout
    {
        int button, state, image, text;
    };
    // Gives the left edge of each part. With indent 19, TVS_LINESATROOT, buttons, check boxes and
    // 16-pixel icons, an item at level 1 has its button at 24, state image at 38, image at 54 and
    // text at 72.
    RowLayout Layout(Id id)
    {
        int x = Level(id) * indent + ((Style() & TVS_LINESATROOT) ? indent : 0);
        RowLayout l{};
        // -1000 puts the button out of reach of both HitTest and Paint. Without TVS_LINESATROOT a
        // top-level button lands at -14, left of the window.
        l.button = (Style() & TVS_HASBUTTONS) ? x - indent + 5 : -1000;
        l.state = x;
        if (images[TVSIL_STATE] || (Style() & TVS_CHECKBOXES))
            x += 16;
        l.image = x;
        int cx = 0, cy = 0;
        if (images[TVSIL_NORMAL] && ::ImageList_GetIconSize(images[TVSIL_NORMAL], &cx, &cy))
            x += cx + 2;
        l.text = x;
        return l;
    }

    // ---- Operations with notifications ----

    void FillNm(TVITEM& item, Id id)
    {
        // An id of 0 or of a deleted item leaves the state, parameter and image fields as they
        // were, zero in a fresh struct. The text is not included; label editing adds it.
        Node* n = Get(id);
        item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        item.hItem = H(id);
        if (n)
        {
            item.state = n->state;
            item.lParam = n->param;
            item.iImage = n->image;
            item.iSelectedImage = n->selImage;
        }
    }

    // True means that the item is now in the wanted state, false that it is unknown, has nothing
    // to expand or was vetoed.
    bool Expand(Id id, UINT code)
    {
        Node* n = Get(id);
        if (!n)
            return false;
        // The low two bits hold the action; TVE_COLLAPSERESET is a separate flag, tested on code
        // itself. A toggle is resolved first, so the parent is told a definite expand or collapse.
        UINT action = code & 0x3;
        bool expanded = (n->state & TVIS_EXPANDED) != 0;
        if (action == TVE_TOGGLE)
            action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
        if (action == TVE_EXPAND && !HasChildren(id))
            return false;
        // Nothing to do and nothing to notify. A reset still goes on for an already collapsed
        // item, because its children have yet to be deleted.
        if ((action == TVE_EXPAND) == expanded && !(code & TVE_COLLAPSERESET))
            return true;
        NMTREEVIEW nm{};
        nm.action = action;
        FillNm(nm.itemNew, id);
        if (NotifyParent(hwnd, &nm.hdr, TVN_ITEMEXPANDING))
            return false;
        // The handler may have added children or deleted this very item, so the node is looked up
        // again.
        n = Get(id);
        if (!n)
            return false;
        if (action == TVE_EXPAND)
            n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        else
            n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
        if (action == TVE_COLLAPSE && (code & TVE_COLLAPSERESET))
        {
            // A copy, because each Delete removes its id from n->kids.
            std::vector<Id> kids = n->kids;
            for (Id k : kids)
                Delete(k);
            if (Node* again = Get(id))
                again->state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE);
        }
        // A collapsed branch cannot hold the selection.
        if (action == TVE_COLLAPSE && caret && IsAncestor(id, caret))
            Select(id, TVC_UNKNOWN);
        // Filled only after the change, so itemNew.state already shows the new expansion.
        NMTREEVIEW done{};
        done.action = action;
        FillNm(done.itemNew, id);
        NotifyParent(hwnd, &done.hdr, TVN_ITEMEXPANDED);
        Redraw();
        return true;
    }

    // An item is not its own ancestor, so collapsing the selected item leaves the selection alone.
    bool IsAncestor(Id anc, Id id)
    {
        for (Node* n = Get(id); n && n->parent; n = Get(n->parent))
            if (n->parent == anc)
                return true;
        return false;
    }

    // Id 0 clears the selection. Selecting the current item again succeeds without notifications;
    // false means that the parent vetoed.
    bool Select(Id id, UINT action)
    {
        if (id == caret)
            return true;
        NMTREEVIEW nm{};
        nm.action = action;
        FillNm(nm.itemOld, caret);
        FillNm(nm.itemNew, id);
        if (NotifyParent(hwnd, &nm.hdr, TVN_SELCHANGING))
            return false;
        if (Node* old = Get(caret))
            old->state &= ~static_cast<UINT>(TVIS_SELECTED);
        Id previous = caret;
        // The handler may have deleted the new item, in which case nothing is selected.
        caret = Get(id) ? id : 0;
        if (Node* n = Get(caret))
        {
            // The only place that sets TVIS_SELECTED; inserting and TVM_SETITEM mask the bit out,
            // so it stays in step with caret.
            n->state |= TVIS_SELECTED;
            // May expand ancestors, so the parent can receive expansion notifications before
            // TVN_SELCHANGED.
            EnsureVisible(caret);
        }
        NMTREEVIEW done{};
        done.action = action;
        FillNm(done.itemOld, previous);
        FillNm(done.itemNew, caret);
        NotifyParent(hwnd, &done.hdr, TVN_SELCHANGED);
        Redraw();
        return true;
    }

    // Opens the ancestors and then moves the top row as little as needed. It does not redraw; its
    // callers do that afterwards.
    void EnsureVisible(Id id)
    {
        std::vector<Id> chain;
        for (Node* n = Get(id); n && n->parent; n = Get(n->parent))
            chain.push_back(n->parent);
        // The chain was gathered from the item upwards, so walking it backwards opens the
        // outermost ancestor first.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            if (!(nodes[*it].state & TVIS_EXPANDED))
                Expand(*it, TVE_EXPAND);
        std::vector<Id> vis = Visible();
        auto pos = std::find(vis.begin(), vis.end(), id);
        // An ancestor whose expansion was vetoed keeps the item hidden, and the top row stays
        // where it is.
        if (pos == vis.end())
            return;
        int i = static_cast<int>(pos - vis.begin());
        int top = TopIndex(vis);
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        int per = std::max(1, static_cast<int>(rc.bottom) / ItemHeight());
        // An item above the page becomes the top row, one below it the last whole row: with top 0
        // and 6 rows per page, row 8 makes row 3 the top, showing 3 to 8.
        if (i < top)
            firstVisible = id;
        else if (i >= top + per)
            firstVisible = vis[static_cast<size_t>(i - per + 1)];
    }

    // Removes the children first and then the item, each with its own TVN_DELETEITEM. The caller
    // redraws, once for the whole branch.
    void Delete(Id id)
    {
        Node* n = Get(id);
        if (!n)
            return;
        // Cancelled while the item still exists, so the parent still gets the end of the edit,
        // with a null text.
        if (editItem == id)
            EndEdit(true);
        std::vector<Id> kids = n->kids;
        for (Id k : kids)
            Delete(k);
        n = Get(id);
        // The item is described in itemOld, with its lParam, so the parent can release what it
        // attached to it.
        NMTREEVIEW nm{};
        nm.action = 0;
        FillNm(nm.itemOld, id);
        NotifyParent(hwnd, &nm.hdr, TVN_DELETEITEM);
        // The handler may itself have deleted the item; then nothing is left to unlink.
        n = Get(id);
        if (!n)
            return;
        auto& sib = Siblings(n->parent);
        sib.erase(std::remove(sib.begin(), sib.end(), id), sib.end());
        // Deleting the selected item leaves no selection and sends no selection notification.
        if (caret == id)
            caret = 0;
        if (dropHilite == id)
            dropHilite = 0;
        if (firstVisible == id)
            firstVisible = 0;
        nodes.erase(id);
    }

    // Null when the given parent is unknown; a null or TVI_ROOT parent means the top level.
    HTREEITEM Insert(const TVINSERTSTRUCT& ins)
    {
        Id parent = 0;
        if (!IsRootHandle(ins.hParent))
        {
            parent = Lookup(ins.hParent);
            if (!parent)
                return nullptr;
        }
        Node n;
        n.parent = parent;
        const TVITEM& it = ins.item;
        if (it.mask & TVIF_TEXT)
        {
            // LPSTR_TEXTCALLBACK is a marker and not a string, so it is tested before the pointer
            // is read. A null pointer gives an empty text.
            n.textCallback = it.pszText == LPSTR_TEXTCALLBACK;
            n.text = (it.pszText && !n.textCallback) ? it.pszText : L"";
        }
        if (it.mask & TVIF_IMAGE)
            n.image = it.iImage;
        if (it.mask & TVIF_SELECTEDIMAGE)
            n.selImage = it.iSelectedImage;
        if (it.mask & TVIF_PARAM)
            n.param = it.lParam;
        // An item cannot be inserted as selected, since selection has to pass through Select.
        if (it.mask & TVIF_STATE)
            n.state = it.state & it.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
        if (it.mask & TVIF_CHILDREN)
            n.children = it.cChildren;
        // With check boxes an item starts unchecked unless the caller gave it a state image.
        if ((Style() & TVS_CHECKBOXES) && !(n.state & TVIS_STATEIMAGEMASK))
            n.state |= INDEXTOSTATEIMAGEMASK(1);
        Id id = next++;
        std::vector<Id>& sib = Siblings(parent);
        size_t at = sib.size();
        if (ins.hInsertAfter == TVI_FIRST)
            at = 0;
        else if (ins.hInsertAfter == TVI_SORT)
        {
            at = 0;
            // Stops at the first greater text, so an equal one goes after its equals: B into A, B,
            // C lands at index 2. This relies on the siblings being sorted already.
            while (at < sib.size() && CompareNoCase(Text(sib[at]), n.text) <= 0)
                ++at;
        }
        else if (ins.hInsertAfter != TVI_LAST && ins.hInsertAfter != nullptr)
        {
            // An unknown item, or one under another parent, is not found among the siblings, and
            // the new item is appended.
            Id after = Lookup(ins.hInsertAfter);
            auto pos = std::find(sib.begin(), sib.end(), after);
            at = pos == sib.end() ? sib.size() : static_cast<size_t>(pos - sib.begin()) + 1;
        }
        nodes.emplace(id, std::move(n));
        std::vector<Id>& list = Siblings(parent); // the map may have grown
        list.insert(list.begin() + static_cast<long>(at), id);
        // The first item inserted into an empty tree becomes the top row.
        if (!firstVisible)
            firstVisible = roots.empty() ? 0 : roots.front();
        Redraw();
        return H(id);
    }

    // Only the order of ids changes, so handles, selection and top item stay valid. Equal items
    // keep their order because the sort is stable; a negative result from cmp puts the first one
    // ahead.
    void SortChildren(Id parent, bool recurse, PFNTVCOMPARE cmp, LPARAM lp)
    {
        std::vector<Id>& sib = Siblings(parent);
        if (cmp)
            std::stable_sort(sib.begin(), sib.end(),
                             [&](Id a, Id b) { return cmp(nodes[a].param, nodes[b].param, lp) < 0; });
        else
            std::stable_sort(sib.begin(), sib.end(),
                             [&](Id a, Id b) { return CompareNoCase(Text(a), Text(b)) < 0; });
        if (recurse)
        {
            std::vector<Id> copy = Siblings(parent);
            for (Id k : copy)
                SortChildren(k, true, cmp, lp);
        }
        Redraw();
    }

    // Returns 0 past either end and for an item that is not among the shown rows.
    Id NextVisible(Id id, int step)
    {
        std::vector<Id> vis = Visible();
        auto pos = std::find(vis.begin(), vis.end(), id);
        if (pos == vis.end())
            return 0;
        long i = (pos - vis.begin()) + step;
        return (i >= 0 && i < static_cast<long>(vis.size())) ? vis[static_cast<size_t>(i)] : 0;
    }

    // Answers TVM_GETNEXTITEM and also finds the first item and first child for the keyboard; 0
    // means none. For the codes that ask about a global position, id is not used.
    Id Relative(UINT code, Id id)
    {
        switch (code)
        {
        case TVGN_ROOT:
            return roots.empty() ? 0 : roots.front();
        case TVGN_CARET:
            return caret;
        case TVGN_DROPHILITE:
            return dropHilite;
        case TVGN_FIRSTVISIBLE:
            return firstVisible ? firstVisible : (roots.empty() ? 0 : roots.front());
        case TVGN_CHILD:
        {
            // Without an item, the first child is the first top-level item.
            if (!id)
                return roots.empty() ? 0 : roots.front();
            Node* n = Get(id);
            return (n && !n->kids.empty()) ? n->kids.front() : 0;
        }
        case TVGN_PARENT:
        {
            Node* n = Get(id);
            return n ? n->parent : 0;
        }
        case TVGN_NEXT:
        case TVGN_PREVIOUS:
        {
            Node* n = Get(id);
            if (!n)
                return 0;
            std::vector<Id>& sib = Siblings(n->parent);
            auto pos = std::find(sib.begin(), sib.end(), id);
            if (code == TVGN_NEXT)
                return (pos != sib.end() && pos + 1 != sib.end()) ? *(pos + 1) : 0;
            return (pos != sib.end() && pos != sib.begin()) ? *(pos - 1) : 0;
        }
        case TVGN_NEXTVISIBLE:
            return NextVisible(id, 1);
        case TVGN_PREVIOUSVISIBLE:
            return NextVisible(id, -1);
        default:
            return 0;
        }
    }

    Id HitTest(POINT p, UINT* flags)
    {
        if (flags)
            *flags = TVHT_NOWHERE;
        std::vector<Id> vis = Visible();
        // Tested before the division, which rounds towards zero and would put y = -5 on the top
        // row.
        if (p.y < 0)
            return 0;
        // With row height 17 and top row 3, y = 40 falls on row 3 + 2 = 5.
        size_t i = static_cast<size_t>(TopIndex(vis) + p.y / ItemHeight());
        if (i >= vis.size())
            return 0;
        Id id = vis[i];
        if (flags)
        {
            // The button takes 2 extra pixels on each side of its 9, and only if the item has
            // children. The label has no right limit, so the empty space after a text counts as
            // label too.
            RowLayout l = Layout(id);
            if (p.x >= l.button - 2 && p.x < l.button + 11 && HasChildren(id))
                *flags = TVHT_ONITEMBUTTON;
            else if (p.x >= l.state && p.x < l.image && l.image > l.state)
                *flags = TVHT_ONITEMSTATEICON;
            else if (p.x >= l.image && p.x < l.text)
                *flags = TVHT_ONITEMICON;
            else if (p.x >= l.text)
                *flags = TVHT_ONITEMLABEL;
            else
                *flags = TVHT_ONITEMINDENT;
        }
        return id;
    }

    RECT ItemRect(Id id, bool textOnly)
    {
        std::vector<Id> vis = Visible();
        auto pos = std::find(vis.begin(), vis.end(), id);
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        int h = ItemHeight();
        // Negative for rows scrolled off above: row 2 with top row 5 and height 17 gives -51.
        int y = (static_cast<int>(pos - vis.begin()) - TopIndex(vis)) * h;
        if (!textOnly)
            return RECT{0, y, rc.right, y + h};
        RowLayout l = Layout(id);
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, ControlFont(hwnd));
        std::wstring t = Text(id);
        SIZE s{0, 0};
        ::GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &s);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        // The 4 extra pixels leave 2 on each side of the text, which Paint draws 2 pixels in.
        return RECT{l.text, y, l.text + s.cx + 4, y + h};
    }

    // ---- Label editing ----

    HWND BeginEdit(Id id)
    {
        // Only one label is edited at a time, so an earlier edit is finished first.
        if (edit)
            EndEdit(false);
        Node* n = Get(id);
        if (!n)
            return nullptr;
        // The edit control exists before the parent is asked, so that it can take it over.
        std::wstring current = Text(id);
        RECT r = ItemRect(id, true);
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        editItem = id;
        // Created without WS_VISIBLE, so it does not appear before the parent has answered. It
        // runs from the text to the right edge and is at least 40 wide.
        edit = ::CreateWindowEx(0, WC_EDIT, current.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, r.left,
                                r.top, std::max<int>(40, rc.right - r.left), r.bottom - r.top, hwnd, nullptr,
                                nullptr, nullptr);
        if (!edit)
        {
            // Keeps the pair consistent: without an edit window there is no edited item.
            editItem = 0;
            return nullptr;
        }
        ::SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(hwnd)), FALSE);
        NMTVDISPINFO di{};
        FillNm(di.item, id);
        di.item.mask |= TVIF_TEXT;
        di.item.pszText = current.data();
        // A non-zero answer refuses the edit.
        const bool vetoed = NotifyParent(hwnd, &di.hdr, TVN_BEGINLABELEDIT) != 0;
        return ShowLabelEditor(edit, editItem, Id{0}, vetoed) ? edit : nullptr;
    }

    void EndEdit(bool cancel)
    {
        if (!edit)
            return;
        HWND e = edit;
        Id id = editItem;
        // Both fields are cleared before the window is closed and the parent told, so a call that
        // comes back in meanwhile finds no edit and returns.
        edit = nullptr;
        editItem = 0;
        std::wstring typed = CloseLabelEditor(hwnd, e);
        // Without the item there is nothing to report or rename.
        if (!Get(id))
            return;
        NMTVDISPINFO di{};
        FillNm(di.item, id);
        di.item.mask |= TVIF_TEXT;
        // A null text tells the parent that the edit was cancelled.
        di.item.pszText = cancel ? nullptr : typed.data();
        di.item.cchTextMax = static_cast<int>(typed.size()) + 1;
        // The typed text is stored only if the parent answers non-zero; a callback item then
        // becomes one with a text of its own.
        LRESULT accept = NotifyParent(hwnd, &di.hdr, TVN_ENDLABELEDIT);
        if (!cancel && accept)
            if (Node* n = Get(id))
            {
                n->text = typed;
                n->textCallback = false;
                Redraw();
            }
    }

    // ---- Drawing ----

    bool HasNextSibling(Id id)
    {
        Node* n = Get(id);
        if (!n)
            return false;
        const std::vector<Id>& list = Siblings(n->parent);
        auto it = std::find(list.begin(), list.end(), id);
        return it != list.end() && it + 1 != list.end();
    }
    bool IsFirstRoot(Id id) { return !roots.empty() && roots.front() == id; }

    // TVS_HASLINES: dotted lines join each item to its parent and its siblings, through the
    // centre of the button column of each level (top-level items only with TVS_LINESATROOT).
    void PaintLines(HDC dc, Id id, int top, int h)
    {
        const bool atRoot = (Style() & TVS_LINESATROOT) != 0;
        const COLORREF ink = ::GetSysColor(COLOR_GRAYTEXT);
        // For a row 17 high this is top + 8, the middle of a button that spans top + 4 to top +
        // 12.
        const int mid = top + (h - 9) / 2 + 4; // level with the centre of the buttons
        // The centre of the button column of level k.
        auto column = [&](int k) { return k * indent + (atRoot ? indent : 0) - indent + 9; };
        // Both ends are included. The pattern depends on the client coordinates, so lines that
        // meet at corners or between rows continue each other's dots.
        auto dots = [&](int x0, int y0, int x1, int y1) {
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (((x + y) & 1) == 0)
                        ::SetPixel(dc, x, y, ink);
        };
        const int level = Level(id);
        // Top-level items have a column for lines only with TVS_LINESATROOT.
        if (level > 0 || atRoot)
        {
            // With indent 19 and TVS_LINESATROOT, level 1 gives 28, the middle of a button that
            // starts at 24.
            const int cx = column(level);
            const RowLayout l = Layout(id);
            dots(cx, mid, l.state - 2, mid);
            // Up to the parent or the previous sibling; on to the next sibling.
            if (level > 0 || !IsFirstRoot(id))
                dots(cx, top, cx, mid);
            if (HasNextSibling(id))
                dots(cx, mid, cx, top + h - 1);
        }
        // Through this row for each ancestor that has a sibling still to come.
        Node* n = Get(id);
        // Climbs one ancestor per level: for an item at level 2, k = 1 tests its parent and k = 0
        // its grandparent.
        for (int k = level - 1; k >= 0 && n && n->parent; --k)
        {
            const Id ancestor = n->parent;
            if ((k > 0 || atRoot) && HasNextSibling(ancestor))
                dots(column(k), top, column(k), top + h - 1);
            n = Get(ancestor);
        }
    }

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // The whole background is painted here, because WM_ERASEBKGND does not erase it.
        FillSys(dc, rc, COLOR_WINDOW);
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
        bool focus = ::GetFocus() == hwnd;
        std::vector<Id> vis = Visible();
        int h = ItemHeight();
        // Starts at the top row and goes on while a row begins above the lower edge, so a partly
        // visible last row is drawn as well.
        for (size_t i = static_cast<size_t>(TopIndex(vis)), y = 0;
             i < vis.size() && static_cast<int>(y) < rc.bottom; ++i, y += static_cast<size_t>(h))
        {
            Id id = vis[i];
            Node& n = nodes[id];
            int top = static_cast<int>(y);
            RowLayout l = Layout(id);
            if (Style() & TVS_HASLINES)
                PaintLines(dc, id, top, h);
            if ((Style() & TVS_HASBUTTONS) && HasChildren(id) && l.button > -100)
            {
                RECT b{l.button, top + (h - 9) / 2, l.button + 9, top + (h - 9) / 2 + 9};
                FillSys(dc, b, COLOR_WINDOW);
                FrameSys(dc, b, COLOR_BTNSHADOW);
                // One pixel high across the middle of the box; a collapsed item gets the upright
                // bar below, which makes it a plus.
                RECT minus{b.left + 2, b.top + 4, b.right - 2, b.top + 5};
                FillSys(dc, minus, COLOR_WINDOWTEXT);
                if (!(n.state & TVIS_EXPANDED))
                {
                    RECT plus{b.left + 4, b.top + 2, b.left + 5, b.bottom - 2};
                    FillSys(dc, plus, COLOR_WINDOWTEXT);
                }
            }
            // Index 0 means no state image, so image 0 of a state list is never drawn. A state
            // list takes precedence over the built-in check box.
            UINT stateImage = (n.state & TVIS_STATEIMAGEMASK) >> 12;
            if (images[TVSIL_STATE] && stateImage > 0)
                ::ImageList_Draw(images[TVSIL_STATE], static_cast<int>(stateImage), dc, l.state, top,
                                 ILD_TRANSPARENT);
            else if ((Style() & TVS_CHECKBOXES) && stateImage > 0)
            {
                RECT box{l.state + 2, top + (h - 11) / 2, l.state + 13, top + (h - 11) / 2 + 11};
                FillSys(dc, box, COLOR_WINDOW);
                FrameSys(dc, box, COLOR_WINDOWFRAME);
                if (stateImage == 2)
                {
                    RECT in{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
                    FillSys(dc, in, COLOR_WINDOWTEXT);
                }
            }
            // The drop target looks selected, but keeps its normal image unless it is also the
            // caret.
            bool sel = (n.state & TVIS_SELECTED) || id == dropHilite;
            if (images[TVSIL_NORMAL])
                ::ImageList_Draw(images[TVSIL_NORMAL], sel && id == caret ? n.selImage : n.image, dc, l.image,
                                 top, ILD_TRANSPARENT);
            std::wstring t = Text(id);
            RECT tr = ItemRect(id, true);
            // Without the focus the selection shows only with TVS_SHOWSELALWAYS, and then in the
            // button colour; a drop target is highlighted either way.
            bool showSel = sel && (focus || (Style() & TVS_SHOWSELALWAYS) || id == dropHilite);
            if (showSel)
                FillSys(dc, tr, focus || id == dropHilite ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
            ::SetTextColor(dc, ::GetSysColor(!enabled                                 ? COLOR_GRAYTEXT
                                             : showSel && (focus || id == dropHilite) ? COLOR_HIGHLIGHTTEXT
                                                                                      : COLOR_WINDOWTEXT));
            RECT text{tr.left + 2, tr.top, tr.right, tr.bottom};
            ::DrawText(dc, t.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (focus && id == caret)
                ::DrawFocusRect(dc, &tr);
        }
        ::SelectObject(dc, oldFont);
    }

    // ---- Messages ----

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case TVM_INSERTITEM:
            return lParam
                       ? reinterpret_cast<LRESULT>(Insert(*reinterpret_cast<const TVINSERTSTRUCT*>(lParam)))
                       : 0;
        case TVM_DELETEITEM:
        {
            auto h = reinterpret_cast<HTREEITEM>(lParam);
            // A null handle counts as the root here, so it deletes all items just as TVI_ROOT
            // does.
            if (IsRootHandle(h))
            {
                // Delete changes roots, so the loop runs over a copy.
                std::vector<Id> all = roots;
                for (Id id : all)
                    Delete(id);
                firstVisible = 0;
                Redraw();
                return TRUE;
            }
            Id id = Lookup(h);
            if (!id)
                return FALSE;
            Delete(id);
            Redraw();
            return TRUE;
        }
        case TVM_EXPAND:
        {
            Id id = Lookup(reinterpret_cast<HTREEITEM>(lParam));
            return id && Expand(id, static_cast<UINT>(wParam)) ? TRUE : FALSE;
        }
        case TVM_GETNEXTITEM:
        {
            auto h = reinterpret_cast<HTREEITEM>(lParam);
            UINT code = static_cast<UINT>(wParam);
            Id id = (h && h != TVI_ROOT) ? Lookup(h) : 0;
            // A stale handle is refused here; as id 0 it would be taken for the root and answer
            // with the first item.
            if (h && h != TVI_ROOT && !id)
                return 0;
            return reinterpret_cast<LRESULT>(H(Relative(code, id)));
        }
        case TVM_SELECTITEM:
        {
            auto h = reinterpret_cast<HTREEITEM>(lParam);
            // Null is allowed and clears the selection or the drop mark, whereas an unknown handle
            // is refused.
            Id id = h ? Lookup(h) : 0;
            if (h && !id)
                return FALSE;
            switch (wParam)
            {
            case TVGN_CARET:
                return Select(id, TVC_UNKNOWN) ? TRUE : FALSE;
            case TVGN_DROPHILITE:
                dropHilite = id;
                Redraw();
                return TRUE;
            case TVGN_FIRSTVISIBLE:
                if (id)
                {
                    EnsureVisible(id);
                    // Asks for the item as the top row; near the end Redraw clamps it, so with 20
                    // rows and 6 fitting, row 18 ends up below top row 14.
                    firstVisible = id;
                    Redraw();
                }
                return TRUE;
            default:
                return FALSE;
            }
        }
        case TVM_GETITEM:
        case TVM_SETITEM:
        {
            auto* it = reinterpret_cast<TVITEM*>(lParam);
            Id id = it ? Lookup(it->hItem) : 0;
            if (!id)
                return FALSE;
            Node& n = nodes[id];
            if (msg == TVM_SETITEM)
            {
                if (it->mask & TVIF_TEXT)
                {
                    n.textCallback = it->pszText == LPSTR_TEXTCALLBACK;
                    n.text = (it->pszText && !n.textCallback) ? it->pszText : L"";
                }
                if (it->mask & TVIF_IMAGE)
                    n.image = it->iImage;
                if (it->mask & TVIF_SELECTEDIMAGE)
                    n.selImage = it->iSelectedImage;
                if (it->mask & TVIF_PARAM)
                    n.param = it->lParam;
                if (it->mask & TVIF_CHILDREN)
                    n.children = it->cChildren;
                if (it->mask & TVIF_STATE)
                {
                    // Selection and expansion go through their own operations.
                    UINT mask = it->stateMask & ~static_cast<UINT>(TVIS_SELECTED | TVIS_EXPANDED);
                    n.state = (n.state & ~mask) | (it->state & mask);
                    // The expansion bit is written directly, without notifying the parent.
                    if (it->stateMask & TVIS_EXPANDED)
                    {
                        if (it->state & TVIS_EXPANDED)
                            n.state |= TVIS_EXPANDED;
                        else
                            n.state &= ~static_cast<UINT>(TVIS_EXPANDED);
                    }
                    if ((it->stateMask & TVIS_SELECTED) && (it->state & TVIS_SELECTED) && caret != id)
                        Select(id, TVC_UNKNOWN);
                }
                Redraw();
                return TRUE;
            }
            if (it->mask & TVIF_TEXT)
                CopyOut(Text(id), it->pszText, it->cchTextMax);
            // Text may have run the parent's TVN_GETDISPINFO handler, so the node is looked up
            // again.
            Node& again = nodes[id];
            if (it->mask & TVIF_IMAGE)
                it->iImage = again.image;
            if (it->mask & TVIF_SELECTEDIMAGE)
                it->iSelectedImage = again.selImage;
            if (it->mask & TVIF_PARAM)
                it->lParam = again.param;
            if (it->mask & TVIF_STATE)
                it->state = again.state & it->stateMask;
            // Real children are reported as 1; otherwise the announced count is returned.
            if (it->mask & TVIF_CHILDREN)
                it->cChildren = again.kids.empty() ? again.children : 1;
            return TRUE;
        }
        case TVM_GETITEMSTATE:
        {
            Id id = Lookup(reinterpret_cast<HTREEITEM>(wParam));
            return id ? static_cast<LRESULT>(nodes[id].state & static_cast<UINT>(lParam)) : 0;
        }
        case TVM_GETCOUNT:
            return static_cast<LRESULT>(nodes.size());
        case TVM_GETINDENT:
            return indent;
        case TVM_SETINDENT:
            indent = std::max(0, static_cast<int>(wParam));
            Redraw();
            return 0;
        case TVM_SETIMAGELIST:
        {
            // wParam is unsigned, so this one test keeps it inside the three slots.
            if (wParam > TVSIL_STATE)
                return 0;
            HIMAGELIST old = images[wParam];
            images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
            Redraw();
            return reinterpret_cast<LRESULT>(old);
        }
        case TVM_GETIMAGELIST:
            return wParam <= TVSIL_STATE ? reinterpret_cast<LRESULT>(images[wParam]) : 0;
        case TVM_GETITEMRECT:
        {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r)
                return FALSE;
            HTREEITEM h = nullptr;
            // The handle arrives in the first bytes of the rectangle and must be read before the
            // answer overwrites it.
            std::memcpy(&h, r, sizeof h);
            Id id = Lookup(h);
            if (!id)
                return FALSE;
            // An item under a collapsed ancestor has no row and thus no rectangle.
            std::vector<Id> vis = Visible();
            if (std::find(vis.begin(), vis.end(), id) == vis.end())
                return FALSE;
            *r = ItemRect(id, wParam != 0);
            return TRUE;
        }
        case TVM_HITTEST:
        {
            auto* hi = reinterpret_cast<TVHITTESTINFO*>(lParam);
            if (!hi)
                return 0;
            hi->hItem = H(HitTest(hi->pt, &hi->flags));
            return reinterpret_cast<LRESULT>(hi->hItem);
        }
        case TVM_GETVISIBLECOUNT:
        {
            RECT rc;
            ::GetClientRect(hwnd, &rc);
            // Unlike PerPage this can be 0, in a window lower than one row.
            return rc.bottom / ItemHeight();
        }
        case TVM_GETITEMHEIGHT:
            return ItemHeight();
        case TVM_SORTCHILDREN:
        {
            auto h = reinterpret_cast<HTREEITEM>(lParam);
            Id id = IsRootHandle(h) ? 0 : Lookup(h);
            if (!IsRootHandle(h) && !id)
                return FALSE;
            SortChildren(id, wParam != 0, nullptr, 0);
            return TRUE;
        }
        case TVM_SORTCHILDRENCB:
        {
            auto* cb = reinterpret_cast<const TVSORTCB*>(lParam);
            if (!cb || !cb->lpfnCompare)
                return FALSE;
            Id id = IsRootHandle(cb->hParent) ? 0 : Lookup(cb->hParent);
            if (!IsRootHandle(cb->hParent) && !id)
                return FALSE;
            SortChildren(id, wParam != 0, cb->lpfnCompare, cb->lParam);
            return TRUE;
        }
        case TVM_ENSUREVISIBLE:
        {
            Id id = Lookup(reinterpret_cast<HTREEITEM>(lParam));
            if (!id)
                return FALSE;
            EnsureVisible(id);
            Redraw();
            return TRUE;
        }
        case TVM_GETEDITCONTROL:
            return reinterpret_cast<LRESULT>(edit);
        case TVM_EDITLABEL:
        {
            Id id = Lookup(reinterpret_cast<HTREEITEM>(lParam));
            return id ? reinterpret_cast<LRESULT>(BeginEdit(id)) : 0;
        }
        case WM_ORVA_ENDLABELEDIT:
            // lParam names the editor meant, or 0 for whichever is open, so a late message from an
            // earlier editor does not end the present edit. A non-zero wParam cancels.
            if (edit && (lParam == 0 || reinterpret_cast<HWND>(lParam) == edit))
                EndEdit(wParam != 0);
            return 0;
        case WM_GETDLGCODE:
            // In a dialog this keeps the arrow keys for the tree instead of moving the focus
            // between controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_VSCROLL:
            OnScroll(wParam);
            return 0;
        case WM_SIZE:
            // A new height changes how many rows fit, and with that the bar and the allowed top
            // row.
            SyncScroll();
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_MOUSEMOVE:
        {
            // Only up and down: a tree scrolls by whole rows.
            const CPoint p(lParam);
            const int h = ItemHeight();
            // The starting x is passed back in, so sideways movement counts as none. From top row
            // 5, a stylus that moved up 34 pixels at row height 17 gives 5 + 2 = 7.
            if ((wParam & MK_LBUTTON) && drag.Move(hwnd, CPoint(drag.from.x, p.y), h))
                ScrollToRow(drag.top - (p.y - drag.from.y) / h);
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            drag.End(hwnd, msg);
            return 0;
        case WM_LBUTTONDOWN:
        {
            // Tapping elsewhere accepts the typed label, subject to the parent's answer.
            if (edit)
                EndEdit(false);
            ::SetFocus(hwnd);
            // The rows follow the stylus when it drags over them.
            drag.Down(CPoint(lParam), TopIndex(Visible()), 0);
            UINT flags = 0;
            Id id = HitTest(CPoint(lParam), &flags);
            if (id && flags == TVHT_ONITEMBUTTON)
                Expand(id, TVE_TOGGLE);
            else if (id)
            {
                if (flags == TVHT_ONITEMSTATEICON && (Style() & TVS_CHECKBOXES))
                {
                    Node& n = nodes[id];
                    // 2 becomes 1, and any other index becomes 2. The check changes before the
                    // notifications below, so their handlers already see the new state, and a
                    // vetoed selection does not undo it.
                    UINT img = (n.state & TVIS_STATEIMAGEMASK) >> 12;
                    n.state = (n.state & ~static_cast<UINT>(TVIS_STATEIMAGEMASK)) |
                              INDEXTOSTATEIMAGEMASK(img == 2 ? 1u : 2u);
                    Redraw();
                }
                Select(id, TVC_BYMOUSE);
            }
            // Sent last and for every tap, also one on a button or below the last row; the parent
            // can find the item with TVM_HITTEST.
            NMHDR hdr{};
            NotifyParent(hwnd, &hdr, NM_CLICK);
            return 0;
        }
        case WM_LBUTTONDBLCLK:
        {
            NMHDR hdr{};
            NotifyParent(hwnd, &hdr, NM_DBLCLK);
            return 0;
        }
        case WM_KEYDOWN:
        {
            // Stays 0 for keys that expand, collapse or do nothing, and the selection is then left
            // alone.
            Id target = 0;
            switch (wParam)
            {
            case VK_DOWN:
                // With nothing selected, Down starts at the first item while Up does nothing.
                target = caret ? NextVisible(caret, 1) : Relative(TVGN_ROOT, 0);
                break;
            case VK_UP:
                target = caret ? NextVisible(caret, -1) : 0;
                break;
            case VK_HOME:
                target = Relative(TVGN_ROOT, 0);
                break;
            case VK_RIGHT:
                // The first press opens the item and the next goes to its first child.
                if (caret && !(nodes[caret].state & TVIS_EXPANDED))
                    Expand(caret, TVE_EXPAND);
                else if (caret)
                    target = Relative(TVGN_CHILD, caret);
                break;
            case VK_LEFT:
                // Mirrors VK_RIGHT: first close, then go to the parent. For a top-level item the
                // parent is 0, so the selection stays.
                if (caret && (nodes[caret].state & TVIS_EXPANDED))
                    Expand(caret, TVE_COLLAPSE);
                else if (caret)
                    target = nodes[caret].parent;
                break;
            case VK_RETURN:
            {
                NMHDR hdr{};
                NotifyParent(hwnd, &hdr, NM_RETURN);
                break;
            }
            default:
                break;
            }
            if (target)
                Select(target, TVC_BYKEYBOARD);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        {
            // The colour of the selection and the focus frame depend on the focus.
            Redraw();
            NMHDR hdr{};
            NotifyParent(hwnd, &hdr, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
            return 0;
        }
        case WM_ENABLE:
            Redraw();
            return 0;
        case WM_ERASEBKGND:
            // Claims the background as erased; Paint fills it, which avoids a flash between the
            // two steps.
            return 1;
        case WM_PAINT:
            return PaintClient(hwnd, [this](HDC dc) { Paint(dc); });
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};
} // namespace

void RegisterTreeViewClass()
{
    // CTreeCtrl::Create asks for this same class name, so the registration has to come before the
    // first tree window.
    RegisterControlClass(WC_TREEVIEW, &StateProc<TreeState>);
}
} // namespace orva_ctl
