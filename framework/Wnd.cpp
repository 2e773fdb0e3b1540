/*
 * Ties window objects to handles and routes messages to them. CreateEx sets a thread hook that
 * subclasses the new window before its first message; SubclassWindow does the same for a window
 * that already exists. From then on AfxWndProc finds the object in the permanent map and calls
 * WindowProc, which tries OnWndMsg and falls back on DefWindowProc and the procedure saved in
 * m_pfnSuper. WM_NCDESTROY undoes the tie. The maps and globals are shared without locks.
 */
#include "framework/Wnd.h"

#include "framework/WinApp.h"

#include <memory>
#include <unordered_map>

namespace {

// Everything runs on the one user-interface thread.
std::unordered_map<HWND, CWnd*>& PermanentMap()
{
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}

// Stand-ins for windows no object owns; they borrow the handle and let it go.
struct BorrowedWnd : CWnd {
    ~BorrowedWnd() override { Detach(); }
};

std::unordered_map<HWND, std::unique_ptr<BorrowedWnd>>& BorrowedMap()
{
    static std::unordered_map<HWND, std::unique_ptr<BorrowedWnd>> map;
    return map;
}

// The message being handled, for Default().
struct CurrentMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
CurrentMessage g_current;

// The object waiting for its window; null once the hook has claimed it, which is how
// AfxUnhookWindowCreate knows.
CWnd* g_creating = nullptr;
HHOOK g_cbtHook = nullptr;

}  // namespace

CWnd::~CWnd()
{
    // Destroying sends WM_NCDESTROY through AfxWndProc, which normally clears m_hWnd; the Detach
    // below covers a handle that is still set.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        ::DestroyWindow(m_hWnd);
    if (m_hWnd)
        Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    auto it = PermanentMap().find(hwnd);
    return it == PermanentMap().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hwnd))
        return wnd;
    auto& borrowed = BorrowedMap()[hwnd];
    if (!borrowed) {
        borrowed.reset(new BorrowedWnd);
        borrowed->m_hWnd = hwnd;
    }
    return borrowed.get();
}

BOOL CWnd::Attach(HWND hwnd)
{
    if (!hwnd)
        return FALSE;
    m_hWnd = hwnd;
    PermanentMap()[hwnd] = this;
    BorrowedMap().erase(hwnd);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (hwnd) {
        auto it = PermanentMap().find(hwnd);
        if (it != PermanentMap().end() && it->second == this)
            PermanentMap().erase(it);
    }
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd))
        return FALSE;
    // Runs with m_hWnd set but before the procedure is swapped, so messages it sends still go to
    // the old one.
    PreSubclassWindow();
    WNDPROC old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (!old) {
        Detach();
        return FALSE;
    }
    // Saving AfxWndProc as its own super would make DefWindowProc call back into it without end.
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

LRESULT CALLBACK AfxCbtFilterHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && g_creating) {
        CWnd* wnd = g_creating;
        // Cleared first, so windows created while this one is set up are not claimed for the same
        // object.
        g_creating = nullptr;
        // A window without our handlers must not run: cancel its creation.
        if (!wnd->SubclassWindow(reinterpret_cast<HWND>(wParam)))
            return 1;
    }
    return ::CallNextHookEx(g_cbtHook, code, wParam, lParam);
}

void AfxHookWindowCreate(CWnd* wnd)
{
    if (!g_cbtHook)
        g_cbtHook = ::SetWindowsHookExA(WH_CBT, AfxCbtFilterHook, nullptr, ::GetCurrentThreadId());
    g_creating = wnd;
}

bool AfxUnhookWindowCreate()
{
    if (g_cbtHook) {
        ::UnhookWindowsHookEx(g_cbtHook);
        g_cbtHook = nullptr;
    }
    bool tookOver = g_creating == nullptr;
    g_creating = nullptr;
    return tookOver;
}

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId)
{
    AfxHookWindowCreate(this);
    HWND hwnd = ::CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, menuOrId,
                                  AfxGetInstanceHandle(), nullptr);
    // Unhooking comes first in the test so that it also runs when creation failed and hwnd is
    // null.
    if (!AfxUnhookWindowCreate() && hwnd) {
        // Created without being taken over (no hook): not ours to run.
        ::DestroyWindow(hwnd);
        return FALSE;
    }
    return hwnd != nullptr;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    UINT code = 0, id = 0;
    // A click on button 1000 arrives with wParam 1000: code 0 (BN_CLICKED), id 1000. Other
    // messages are looked up with 0 and 0.
    if (message == WM_COMMAND) {
        code = HIWORD(wParam);
        id = LOWORD(wParam);
    }
    if (const MessageMapEntry* entry = FindMessageEntry(message, code, id)) {
        *result = entry->thunk(this, wParam, lParam);
        return TRUE;
    }
    // Owner-drawn controls draw themselves.
    if (message == WM_DRAWITEM) {
        const DRAWITEMSTRUCT* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // For a menu item hwndItem is a menu handle, not a window.
        if (item && item->CtlType != ODT_MENU) {
            CWnd* child = FromHandlePermanent(item->hwndItem);
            if (child && child->OnChildNotify(message, wParam, lParam, result))
                return TRUE;
        }
    }
    return FALSE;
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Replays the values as they arrived, so changes a handler made to its own arguments do not
    // count.
    return DefWindowProc(g_current.message, g_current.wParam, g_current.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL AfxPreTranslateMessage(MSG* msg, CWnd* top)
{
    for (HWND hwnd = msg->hwnd; hwnd; hwnd = ::GetParent(hwnd)) {
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        // Checked after the offer, so top itself gets its turn; a null top lets the walk run to
        // the last parent.
        if (top && hwnd == top->m_hWnd)
            break;
    }
    return FALSE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    DWORD style = GetStyle();
    // A bit named in both remove and add ends up set.
    DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

void CWnd::GetWindowText(CString& text) const
{
    int length = ::GetWindowTextLengthA(m_hWnd);
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    // The reported length can exceed the real one, so the count copied decides; a failure gives 0
    // and empty text.
    int got = ::GetWindowTextA(m_hWnd, &buffer[0], length + 1);
    text = CString(buffer.data(), got);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const
{
    for (int id = firstId; id <= lastId; ++id) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        if (control && ::SendMessageA(control, BM_GETCHECK, 0, 0))
            return id;
    }
    return 0;
}

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd)
        return ::DefWindowProcA(hwnd, message, wParam, lParam);

    // Handlers can send messages that re-enter here; without the restore, Default() would then
    // replay the inner message.
    CurrentMessage saved = g_current;
    g_current = {message, wParam, lParam};
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    g_current = saved;

    if (message == WM_NCDESTROY) {
        // The window is gone: give it back its procedure and let the object go.
        if (wnd->m_pfnSuper &&
            reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hwnd, GWLP_WNDPROC)) == &AfxWndProc)
            ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->m_pfnSuper));
        wnd->m_pfnSuper = nullptr;
        wnd->Detach();
        // Last, because an override may delete the object; its handle is already null, so the
        // destructor has no window to destroy.
        wnd->PostNcDestroy();
    }
    return result;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()
