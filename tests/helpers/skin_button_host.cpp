// A window holding skinned buttons in every configuration the tests look at,
// taken over from plain BUTTON controls as a dialog's data exchange would.
// It prints the system colours the faces fall back to ("colour NAME R G B"),
// "ready", then one line per notification it receives:
//   notify ID CODE      WM_COMMAND from a control
//   uncheck ID          WM_SKINBUTTON_UNCHECK reached a plain control
//   tip shown           the tooltip of control 30 became visible
//   mark N              WM_APP+3 with N reached the window: every message
//                       posted to this thread before it has been handled
// WM_APP+1 with a control id sets the focus there, WM_APP+2 with a control id
// and 0 or 1 disables or enables it; WM_CLOSE ends it, and so does the time
// limit (first argument, seconds, default 60).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "framework/WinApp.h"
#include "framework/Wnd.h"
#include "ui/SkinButton.h"

namespace {

const UINT kFocusCommand = WM_APP + 1;
const UINT kEnableCommand = WM_APP + 2;
const UINT kMarkCommand = WM_APP + 3;
const COLORREF kBackground = RGB(255, 255, 0);

// A plain control that reports the private uncheck message and otherwise
// behaves as it always does.
class CUncheckLogger : public CWnd {
protected:
    LRESULT OnSkinUncheck(WPARAM, LPARAM)
    {
        std::printf("uncheck %d\n", GetDlgCtrlID());
        std::fflush(stdout);
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUncheckLogger, CWnd)
    ON_MESSAGE(WM_SKINBUTTON_UNCHECK, OnSkinUncheck)
END_MESSAGE_MAP()

// A skinned button with a tooltip. The tooltip does not watch the control
// itself (no TTF_SUBCLASS): it learns of the mouse only through the
// button's relay.
class CTippedSkinButton : public CxSkinButton {
public:
    void AddTip(const char* text)
    {
        HWND tip = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                     ::GetParent(m_hWnd), nullptr, AfxGetInstanceHandle(), nullptr);
        TOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = ::GetParent(m_hWnd);
        tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
        tool.lpszText = const_cast<char*>(text);
        ::SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        m_tipCtrl.Attach(tip);
    }
    HWND Tip() const { return m_tipCtrl.m_hWnd; }
};

class CSkinHostWnd : public CWnd {
public:
    void Build();

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        if (message == WM_COMMAND && lParam) {
            std::printf("notify %u %u\n", LOWORD(wParam), HIWORD(wParam));
            std::fflush(stdout);
        }
        return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
    BOOL OnEraseBkgnd(CDC* dc)
    {
        CRect client;
        GetClientRect(client);
        dc->FillSolidRect(client, kBackground);
        return TRUE;
    }
    LRESULT OnFocusCommand(WPARAM id, LPARAM)
    {
        ::SetFocus(::GetDlgItem(m_hWnd, static_cast<int>(id)));
        return 0;
    }
    LRESULT OnMarkCommand(WPARAM mark, LPARAM)
    {
        std::printf("mark %u\n", static_cast<unsigned>(mark));
        std::fflush(stdout);
        return 0;
    }
    LRESULT OnEnableCommand(WPARAM id, LPARAM enable)
    {
        ::EnableWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), enable ? TRUE : FALSE);
        return 0;
    }
    // Polled: a tooltip shows on its own, with no message to us.
    LRESULT OnTimer(WPARAM, LPARAM)
    {
        if (!m_tipShown && m_tipped.Tip() && ::IsWindowVisible(m_tipped.Tip())) {
            m_tipShown = true;
            std::printf("tip shown\n");
            std::fflush(stdout);
        }
        return 0;
    }
    void OnDestroy()
    {
        ::PostQuitMessage(0);
        Default();
    }

    HWND AddControl(int id, const char* className, const char* caption, DWORD style, int x, int y, int w, int h)
    {
        return ::CreateWindowExA(0, className, caption, WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AfxGetInstanceHandle(), nullptr);
    }
    CxSkinButton& AddSkinned(int id, const char* caption, DWORD style, int x, int y, int w, int h)
    {
        m_skinned.emplace_back(new CxSkinButton);
        m_skinned.back()->SubclassWindow(AddControl(id, "BUTTON", caption, style, x, y, w, h));
        return *m_skinned.back();
    }
    void AddLogger(int id, const char* className, const char* caption, DWORD style, int x, int y, int w, int h)
    {
        m_loggers.emplace_back(new CUncheckLogger);
        m_loggers.back()->SubclassWindow(AddControl(id, className, caption, style, x, y, w, h));
    }

    std::vector<std::unique_ptr<CxSkinButton>> m_skinned;
    std::vector<std::unique_ptr<CUncheckLogger>> m_loggers;
    CTippedSkinButton m_tipped;
    bool m_tipShown = false;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSkinHostWnd, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_MESSAGE(kFocusCommand, OnFocusCommand)
    ON_MESSAGE(kEnableCommand, OnEnableCommand)
    ON_MESSAGE(kMarkCommand, OnMarkCommand)
    ON_MESSAGE(WM_TIMER, OnTimer)
END_MESSAGE_MAP()

void CSkinHostWnd::Build()
{
    const DWORD push = WS_TABSTOP | BS_PUSHBUTTON;
    AddSkinned(10, "", push, 20, 20, 60, 30).LoadSkin(201, 202, 203);
    CxSkinButton& disabled = AddSkinned(11, "D", push, 100, 20, 60, 30);
    disabled.LoadSkin(201, 202, 203);
    disabled.EnableWindow(FALSE);
    AddSkinned(12, "", push, 180, 20, 60, 30).LoadSkin(201, 0, 0);
    AddSkinned(13, "X", push, 260, 20, 60, 30).LoadSkin(0, 0, 0);
    // Wrong ids fall back like missing ones.
    AddSkinned(26, "", push, 340, 20, 60, 30).LoadSkin(999, 0xFFFF, 1);

    AddSkinned(14, "", push, 20, 80, 40, 20).LoadSkin(204, 0, 0);
    CxSkinButton& stretch = AddSkinned(15, "", push, 80, 80, 160, 80);
    stretch.LoadSkin(204, 0, 0);
    stretch.SetFitMode(FitStretch);
    CxSkinButton& tile = AddSkinned(16, "", push, 260, 80, 70, 50);
    tile.LoadSkin(205, 0, 0);
    tile.SetFitMode(FitTile);
    CxSkinButton& masked = AddSkinned(17, "", push, 360, 80, 60, 30);
    masked.LoadSkin(201, 202, 203);
    masked.LoadMaskBitmap(206);
    CxSkinButton& maskedStretch = AddSkinned(27, "", push, 440, 80, 120, 60);
    maskedStretch.LoadSkin(201, 202, 203);
    maskedStretch.LoadMaskBitmap(206);
    maskedStretch.SetFitMode(FitStretch);

    AddSkinned(18, "", WS_TABSTOP | BS_AUTOCHECKBOX, 20, 180, 60, 30).LoadSkin(201, 202, 203);
    AddSkinned(19, "", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 100, 180, 60, 30).LoadSkin(201, 202, 203);
    AddSkinned(20, "", WS_TABSTOP | BS_AUTORADIOBUTTON, 180, 180, 60, 30).LoadSkin(201, 202, 203);
    AddLogger(21, "BUTTON", "plain", WS_TABSTOP | BS_PUSHBUTTON, 260, 180, 60, 30);
    AddLogger(22, "STATIC", "static", 0, 340, 180, 60, 30);
    AddLogger(23, "BUTTON", "next", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 420, 180, 60, 30);

    CxSkinButton& focus = AddSkinned(24, "", push, 20, 240, 60, 30);
    focus.LoadSkin(201, 202, 203);
    focus.LoadFocusBitmap(207);
    focus.SetFocusInset(4);
    CxSkinButton& edged = AddSkinned(25, "", push, 100, 240, 60, 30);
    edged.LoadSkin(201, 202, 203);
    edged.SetEdge3d(1);
    // The plain style values BS_CHECKBOX and BS_RADIOBUTTON make push kinds.
    AddSkinned(28, "", WS_TABSTOP | BS_CHECKBOX, 180, 240, 60, 30).LoadSkin(201, 202, 203);
    AddSkinned(29, "", WS_TABSTOP | BS_RADIOBUTTON, 260, 240, 60, 30).LoadSkin(201, 202, 203);

    m_tipped.SubclassWindow(AddControl(30, "BUTTON", "", push, 340, 240, 60, 30));
    m_tipped.LoadSkin(201, 202, 203);
    m_tipped.AddTip("Relayed");
    ::SetTimer(m_hWnd, 2, 100, nullptr);
}

class CSkinHostApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

void CALLBACK EndHostWindow(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    ::DestroyWindow(hwnd);
}

BOOL CSkinHostApp::InitInstance()
{
    int seconds = __argc > 1 ? std::atoi(__argv[1]) : 60;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "ZelmoSkinHost";
    ::RegisterClassA(&wc);

    CSkinHostWnd host;
    if (!host.CreateEx(0, wc.lpszClassName, "Zelmo Skin Button Test", WS_POPUP | WS_VISIBLE, 0, 0, 640, 320, nullptr,
                       nullptr))
        return FALSE;
    host.Build();
    ::UpdateWindow(host);
    ::SetTimer(host, 1, seconds * 1000, EndHostWindow);
    // The system colours the faces fall back to, for the tests to compare.
    const struct {
        const char* name;
        int index;
    } colours[] = {{"btnface", COLOR_BTNFACE}, {"btntext", COLOR_BTNTEXT}, {"btnhighlight", COLOR_BTNHIGHLIGHT},
                   {"graytext", COLOR_GRAYTEXT}};
    for (const auto& c : colours) {
        COLORREF rgb = ::GetSysColor(c.index);
        std::printf("colour %s %d %d %d\n", c.name, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
    }
    std::printf("ready\n");
    std::fflush(stdout);

    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return FALSE;
}

CSkinHostApp theApp;

}  // namespace
