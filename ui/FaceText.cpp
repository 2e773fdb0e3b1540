#include "ui/FaceText.h"

BEGIN_MESSAGE_MAP(CFaceText, CWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
    // Not DLGC_STATIC: the dialog manager takes a mnemonic only from a static
    // or a button, and the "&" in front of a text that holds one is there for
    // the screen reader's naming rule, not for a key (SS_NOPREFIX does not
    // stop Wine's dialog manager).
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

BOOL CFaceText::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "STATIC", text, style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                    parent->GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

void CFaceText::OnPaint()
{
    CPaintDC dc(m_hWnd);
    PaintFaceBeneath(dc.GetSafeHdc());
}

LRESULT CFaceText::OnPrintClient(WPARAM dc, LPARAM)
{
    PaintFaceBeneath(reinterpret_cast<HDC>(dc));
    return 0;
}

void CFaceText::PaintFaceBeneath(HDC dc)
{
    HWND parent = ::GetParent(m_hWnd);
    POINT place = {0, 0};
    ::MapWindowPoints(m_hWnd, parent, &place, 1);
    // The parent's face drawn at the parent's origin lands here pixel for
    // pixel; the DC clips it to this control.
    POINT origin;
    ::OffsetViewportOrgEx(dc, -place.x, -place.y, &origin);
    ::SendMessageA(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}
