#pragma once
// Text on the window's face as a static control, for screen readers: it paints
// the face beneath it, so the window looks as if it were not there. The parent
// draws its face into the DC that WM_PRINTCLIENT brings.
#include "framework/Wnd.h"

class CFaceText : public CWnd {
public:
    BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

protected:
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    void OnPaint();
    LRESULT OnPrintClient(WPARAM dc, LPARAM);
    LRESULT OnGetDlgCode(WPARAM, LPARAM) { return 0; }
    void PaintFaceBeneath(HDC dc);

    DECLARE_MESSAGE_MAP()
};
