#pragma once
// A window object: holds one HWND, receives its messages through the message
// map, and hands the rest to the window's original procedure.
#include <windows.h>

#include "framework/CmdTarget.h"
#include "framework/Gdi.h"
#include "framework/String.h"
#include "framework/Types.h"

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object that owns a window, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // The owning object, else a lasting stand-in that only borrows the handle.
    static CWnd* FromHandle(HWND hwnd);

    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Takes over an existing window: PreSubclassWindow, then our procedure.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    virtual void PreSubclassWindow() {}

    BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId);
    virtual BOOL DestroyWindow();

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A message the parent reflects back to the control (WM_DRAWITEM).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual void PostNcDestroy() {}
    // The default processing of the message being handled.
    LRESULT Default();

    // Thin calls on the handle.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    BOOL ShowWindow(int show) { return ::ShowWindow(m_hWnd, show); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    int GetCheckedRadioButton(int firstId, int lastId) const;

protected:
    // Default handlers: the platform's processing of the message.
    void OnPaint() { Default(); }
    void OnDestroy() { Default(); }
    HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

    // The procedure the window had before we took it over.
    WNDPROC m_pfnSuper = nullptr;

    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK AfxCbtFilterHook(int, WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()
};

// Every window we own runs through this procedure.
LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Offers a message to each window object from its window up to top, the
// innermost first; TRUE when one of them consumed it.
BOOL AfxPreTranslateMessage(MSG* msg, CWnd* top);

// Windows created while a hook is set are taken over from their first message.
void AfxHookWindowCreate(CWnd* wnd);
bool AfxUnhookWindowCreate();

// Message map entries for window messages, with the framework's handler signatures.
#define ON_WM_PAINT() { WM_PAINT, 0, 0, ZELMO_THUNK(self->OnPaint(); return 0;) },
#define ON_WM_DESTROY() { WM_DESTROY, 0, 0, ZELMO_THUNK(self->OnDestroy(); return 0;) },
#define ON_WM_QUERYDRAGICON() \
    { WM_QUERYDRAGICON, 0, 0, ZELMO_THUNK(return reinterpret_cast<LRESULT>(self->OnQueryDragIcon());) },
#define ON_WM_ERASEBKGND() \
    { WM_ERASEBKGND, 0, 0, \
      ZELMO_THUNK(CDCHandle dc(reinterpret_cast<HDC>(wParam)); return self->OnEraseBkgnd(&dc);) },
#define ZELMO_MOUSE_ENTRY(message, memberFxn) \
    { message, 0, 0, \
      ZELMO_THUNK(self->memberFxn(static_cast<UINT>(wParam), CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)))); \
                  return 0;) },
#define ON_WM_LBUTTONDOWN() ZELMO_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() ZELMO_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() ZELMO_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() ZELMO_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_KILLFOCUS() \
    { WM_KILLFOCUS, 0, 0, ZELMO_THUNK(self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;) },
#define ON_WM_KEYDOWN() \
    { WM_KEYDOWN, 0, 0, \
      ZELMO_THUNK(self->OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;) },
#define ZELMO_CTLCOLOR_ENTRY(message, kind) \
    { message, 0, 0, \
      ZELMO_THUNK(CDCHandle dc(reinterpret_cast<HDC>(wParam)); \
                  return reinterpret_cast<LRESULT>( \
                      self->OnCtlColor(&dc, CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), kind));) },
// One handler for every kind of colour request.
#define ON_WM_CTLCOLOR() \
    ZELMO_CTLCOLOR_ENTRY(WM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX) \
    ZELMO_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT, CTLCOLOR_EDIT) \
    ZELMO_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX) \
    ZELMO_CTLCOLOR_ENTRY(WM_CTLCOLORBTN, CTLCOLOR_BTN) \
    ZELMO_CTLCOLOR_ENTRY(WM_CTLCOLORDLG, CTLCOLOR_DLG) \
    ZELMO_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR) \
    ZELMO_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC, CTLCOLOR_STATIC)
#define ON_WM_QUERYENDSESSION() \
    { WM_QUERYENDSESSION, 0, 0, ZELMO_THUNK(return self->OnQueryEndSession();) },
#define ON_WM_ENDSESSION() \
    { WM_ENDSESSION, 0, 0, ZELMO_THUNK(self->OnEndSession(static_cast<BOOL>(wParam)); return 0;) },
#define ON_MESSAGE(message, memberFxn) \
    { message, 0, 0, ZELMO_THUNK(return self->memberFxn(wParam, lParam);) },
#define ON_BN_CLICKED(id, memberFxn) \
    { WM_COMMAND, BN_CLICKED, (id), ZELMO_THUNK(self->memberFxn(); return 0;) },
