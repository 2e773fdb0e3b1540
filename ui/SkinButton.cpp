/*
 * Draws a button from skin bitmaps and supplies the check and radio behaviour that a BS_OWNERDRAW
 * button lacks. PreSubclassWindow takes the kind from the style bits; from then on the check state
 * lives in m_isChecked and changes through messages, whether a click, the space key or other code
 * sends them. The mouse handlers track hovering and the held button, then let the system's
 * procedure run through Default. DrawItem turns these flags and the item state into one face,
 * which PaintSkinBitmap copies, masks or tiles.
 */
#include "ui/SkinButton.h"

#include "framework/WinApp.h"

BEGIN_MESSAGE_MAP(CxSkinButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KILLFOCUS()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
    ON_MESSAGE(WM_SKINBUTTON_UNCHECK, OnSkinUncheck)
    ON_MESSAGE(BM_SETCHECK, OnSetCheck)
    ON_MESSAGE(BM_GETCHECK, OnGetCheck)
END_MESSAGE_MAP()

namespace {

const UINT kCaptionFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

static_assert(sizeof(TRACKMOUSEEVENT) == (sizeof(void*) == 4 ? 16 : 24), "the size the call checks");

// Leave tracking for this control.
BOOL TrackLeave(HWND hwnd, DWORD flags)
{
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof(TRACKMOUSEEVENT);
    track.dwFlags = flags;
    track.hwndTrack = hwnd;
    track.dwHoverTime = 0;
    return _TrackMouseEvent(&track);
}

// Asks the button itself, so no second copy of the pushed state can drift. BM_GETSTATE also
// returns check and focus bits, hence the mask.
bool IsPushed(HWND hwnd)
{
    return (::SendMessageA(hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
}

}  // namespace

CxSkinButton::CxSkinButton() : m_captionColour(::GetSysColor(COLOR_BTNTEXT)) {}

CxSkinButton::~CxSkinButton()
{
    if (m_clipRegion)
        ::DeleteObject(m_clipRegion);
}

void CxSkinButton::PreSubclassWindow()
{
    // Must be read before BS_OWNERDRAW goes in: that is 0x0B, with both low bits set, so each kind
    // would come out as a check box. BS_AUTORADIOBUTTON, 9, gives 1 under the first mask and
    // passes the second.
    UINT style = GetStyle() & 0xFF;
    // Bit patterns, not type values: BS_AUTOCHECKBOX and BS_AUTORADIOBUTTON
    // match, and so does every style with both low bits set.
    if ((style & 3) == 3)
        m_buttonKind = BS_CHECKBOX;
    else if ((style & 9) == 9)
        m_buttonKind = BS_RADIOBUTTON;
    else
        m_buttonKind = BS_PUSHBUTTON;
    CButton::PreSubclassWindow();
    ModifyStyle(0, BS_OWNERDRAW, 0);
}

// Clears the mask and focus bitmaps too, and resets fit, edge and inset, so LoadMaskBitmap,
// LoadFocusBitmap and any change to those settings must follow this call.
void CxSkinButton::LoadSkin(UINT normalId, UINT pressedId, UINT hoverId)
{
    m_bmpNormal.DeleteObject();
    m_bmpPressed.DeleteObject();
    m_bmpHover.DeleteObject();
    m_bmpDisabled.DeleteObject();
    m_bmpMask.DeleteObject();
    m_bmpFocus.DeleteObject();

    HINSTANCE module = AfxGetResourceHandle();
    m_bmpNormal.LoadBitmap(module, LOWORD(normalId));
    m_bmpPressed.LoadBitmap(module, LOWORD(pressedId));
    m_bmpHover.LoadBitmap(module, LOWORD(hoverId));
    // The disabled face is a second load of the normal bitmap; only the embossed caption sets it
    // apart.
    m_bmpDisabled.LoadBitmap(module, LOWORD(normalId));

    m_fitMode = FitActual;
    m_edge3d = 0;
    m_focusInset = 0;
}

BOOL CxSkinButton::LoadMaskBitmap(UINT id)
{
    return m_bmpMask.LoadBitmap(AfxGetResourceHandle(), LOWORD(id));
}

BOOL CxSkinButton::LoadFocusBitmap(UINT id)
{
    return m_bmpFocus.LoadBitmap(AfxGetResourceHandle(), LOWORD(id));
}

void CxSkinButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    // Keep the pushed look in step with the cursor while the button is held;
    // each state change repaints, and that paint draws the face.
    POINT cursor;
    if (m_leftDown && ::GetCapture() == m_hWnd && ::GetCursorPos(&cursor)) {
        bool over = ::WindowFromPoint(cursor) == m_hWnd;
        bool pushed = IsPushed(m_hWnd);
        if (over && !pushed) {
            SendMessage(BM_SETSTATE, TRUE);
            return;
        }
        if (pushed && !over) {
            SendMessage(BM_SETSTATE, FALSE);
            return;
        }
    }

    CDCHandle dc(item->hDC);
    CString caption;
    if (m_captionOnFace)
        GetWindowText(caption);
    CRect rect = item->rcItem;
    CRect captionRect = rect;
    captionRect.left += m_focusInset + 2;
    captionRect.right -= m_focusInset + 2;
    dc.SetBkMode(TRANSPARENT);
    // A face without its bitmap is the plain button colour.
    auto paintFace = [&](HBITMAP bitmap) {
        if (bitmap)
            PaintSkinBitmap(&dc, bitmap, m_fitMode, rect);
        else
            dc.FillSolidRect(rect, ::GetSysColor(COLOR_BTNFACE));
    };

    if (item->itemState & ODS_DISABLED) {
        paintFace(m_bmpDisabled);
        if (m_edge3d)
            dc.DrawEdge(rect, EDGE_RAISED, BF_RECT);
        // Embossed: a highlight copy, then the grey text one pixel up and left.
        dc.SetTextColor(::GetSysColor(COLOR_BTNHIGHLIGHT));
        dc.DrawText(caption, caption.GetLength(), captionRect, kCaptionFormat);
        dc.SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
        captionRect.OffsetRect(-1, -1);
        dc.DrawText(caption, caption.GetLength(), captionRect, kCaptionFormat);
        return;
    }

    // A checked button keeps the pressed face after the release, and the hover and focus faces do
    // not replace it.
    if ((item->itemState & ODS_SELECTED) || m_isChecked) {
        paintFace(m_bmpPressed);
        if (m_edge3d)
            dc.DrawEdge(rect, EDGE_SUNKEN, BF_RECT);
        captionRect.OffsetRect(1, 1);
    } else {
        // Hover and focus faces only ever stand in for a loaded normal face.
        HBITMAP bitmap = m_bmpNormal;
        if (bitmap && m_hovering && m_bmpHover.IsLoaded())
            bitmap = m_bmpHover;
        else if (bitmap && (item->itemState & ODS_FOCUS) && m_bmpFocus.IsLoaded())
            bitmap = m_bmpFocus;
        paintFace(bitmap);
        if (m_edge3d)
            dc.DrawEdge(rect, EDGE_RAISED, BF_RECT);
    }

    if ((item->itemState & ODS_FOCUS) && m_focusInset > 0) {
        CRect focus = rect;
        focus.DeflateRect(m_focusInset, m_focusInset);
        dc.DrawFocusRect(focus);
    }
    dc.SetTextColor(m_captionColour);
    dc.DrawText(caption, caption.GetLength(), captionRect, kCaptionFormat);
}

void CxSkinButton::PaintSkinBitmap(CDC* dc, HBITMAP bitmap, short fitMode, const CRect& rect)
{
    if (fitMode == FitTile) {
        TileSkinBitmap(dc, bitmap, rect);
        return;
    }
    if (!bitmap)
        return;
    const int width = rect.Width();
    const int height = rect.Height();
    BITMAP info = {};
    ::GetObjectA(bitmap, sizeof info, &info);

    CDC imageDC;
    imageDC.CreateCompatibleDC(dc);
    CSelectedObject image(imageDC, bitmap);

    if (m_bmpMask.IsLoaded()) {
        // Composed off screen, so the three raster steps never show one by one:
        // target XOR face, AND mask, XOR face leaves the target where the
        // mask is white and the face where it is black.
        CDC maskDC;
        maskDC.CreateCompatibleDC(dc);
        CSelectedObject mask(maskDC, m_bmpMask.GetSafeHandle());
        CDC workDC;
        workDC.CreateCompatibleDC(dc);
        CBitmap work;
        // Made compatible with the target, not with workDC: a new memory DC holds a 1x1 monochrome
        // bitmap and would give a monochrome one.
        work.CreateCompatibleBitmap(dc, width, height);
        CSelectedObject workSelected(workDC, work.GetSafeHandle());

        // One byte traced, in hex: target C3, face 5A. The first XOR gives 99. A white mask, FF,
        // keeps 99 and the last XOR brings back C3; a black one, 00, leaves 0 and the last XOR
        // gives 5A.
        workDC.BitBlt(0, 0, width, height, dc, rect.left, rect.top, SRCCOPY);
        if (fitMode == FitActual) {
            workDC.BitBlt(0, 0, width, height, &imageDC, 0, 0, SRCINVERT);
            workDC.BitBlt(0, 0, width, height, &maskDC, 0, 0, SRCAND);
            workDC.BitBlt(0, 0, width, height, &imageDC, 0, 0, SRCINVERT);
        } else {
            workDC.StretchBlt(0, 0, width, height, &imageDC, 0, 0, info.bmWidth, info.bmHeight, SRCINVERT);
            // Reads the mask over the face's width and height, so the two bitmaps need equal sizes
            // to line up.
            workDC.StretchBlt(0, 0, width, height, &maskDC, 0, 0, info.bmWidth, info.bmHeight, SRCAND);
            workDC.StretchBlt(0, 0, width, height, &imageDC, 0, 0, info.bmWidth, info.bmHeight, SRCINVERT);
        }
        dc->BitBlt(rect.left, rect.top, width, height, &workDC, 0, 0, SRCCOPY);
    } else if (fitMode == FitActual) {
        dc->BitBlt(rect.left, rect.top, width, height, &imageDC, 0, 0, SRCCOPY);
    } else {
        dc->StretchBlt(rect.left, rect.top, width, height, &imageDC, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    }
}

void CxSkinButton::TileSkinBitmap(CDC* dc, HBITMAP bitmap, const CRect& rect)
{
    if (!bitmap)
        return;
    BITMAP info = {};
    ::GetObjectA(bitmap, sizeof info, &info);
    const int tileWidth = info.bmWidth;
    const int tileHeight = info.bmHeight;
    // A bitmap without a size would never advance the loops.
    if (tileWidth <= 0 || tileHeight <= 0)
        return;

    CDC tileDC;
    tileDC.CreateCompatibleDC(dc);
    CSelectedObject tile(tileDC, bitmap);
    for (int y = rect.top; y < rect.bottom; y += tileHeight) {
        // Cuts the last row and column to what is left: a width of 100 with tiles of 30 gives 30,
        // 30, 30 and 10.
        int height = rect.bottom - y < tileHeight ? rect.bottom - y : tileHeight;
        for (int x = rect.left; x < rect.right; x += tileWidth) {
            int width = rect.right - x < tileWidth ? rect.right - x : tileWidth;
            dc->BitBlt(x, y, width, height, &tileDC, 0, 0, SRCCOPY);
        }
    }
}

// The tooltip times its display by the mouse messages relayed to it. Does nothing until the
// tooltip has a window.
void CxSkinButton::RelayToTip(UINT message, UINT flags, CPoint point)
{
    if (!m_tipCtrl.m_hWnd)
        return;
    LPARAM packed = MAKELPARAM(point.x, point.y);
    MSG msg = {};
    msg.hwnd = m_hWnd;
    msg.message = message;
    msg.wParam = flags;
    msg.lParam = packed;
    msg.time = 0;
    msg.pt.x = LOWORD(packed);
    msg.pt.y = HIWORD(packed);
    m_tipCtrl.RelayEvent(&msg);
}

BOOL CxSkinButton::OnEraseBkgnd(CDC*)
{
    // DrawItem paints every pixel.
    return TRUE;
}

void CxSkinButton::OnLButtonDown(UINT flags, CPoint point)
{
    RelayToTip(WM_LBUTTONDOWN, flags, point);
    // A press ends hovering. The flag falls only when the tracking is cancelled; OnMouseMove sets
    // up both again after the release.
    if (m_hovering && TrackLeave(m_hWnd, TME_CANCEL | TME_LEAVE))
        m_hovering = false;
    Default();
    // Set after Default, so a paint during the system's press handling does not enter the
    // pushed-state sync in DrawItem.
    m_leftDown = true;
}

void CxSkinButton::OnLButtonDblClk(UINT flags, CPoint point)
{
    // A double-click is a second press, never a double-click notification.
    SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
}

void CxSkinButton::OnMouseMove(UINT flags, CPoint point)
{
    RelayToTip(WM_MOUSEMOVE, flags, point);
    if (m_leftDown && ::GetCapture() == m_hWnd) {
        CPoint screen = point;
        ClientToScreen(&screen);
        bool over = ::WindowFromPoint(screen) == m_hWnd;
        if (over != IsPushed(m_hWnd)) {
            SendMessage(BM_SETSTATE, over ? TRUE : FALSE);
            InvalidateRect(nullptr, TRUE);
        }
    } else if (!m_hovering) {
        // Hovering counts only once tracking is on: without it no WM_MOUSELEAVE would come to
        // clear the flag.
        if (TrackLeave(m_hWnd, TME_LEAVE)) {
            m_hovering = true;
            InvalidateRect(nullptr, TRUE);
        }
    }
    Default();
}

LRESULT CxSkinButton::OnMouseLeave(WPARAM, LPARAM)
{
    // Leave tracking ends with this message, so the cleared flag makes the next move ask for it
    // again.
    m_hovering = false;
    InvalidateRect(nullptr, TRUE);
    return 0;
}

void CxSkinButton::OnLButtonUp(UINT flags, CPoint point)
{
    // The check flag changes before the parent hears of the click.
    if (m_buttonKind != BS_PUSHBUTTON) {
        CPoint screen = point;
        ClientToScreen(&screen);
        if (::WindowFromPoint(screen) == m_hWnd)
            ApplyClick();
    }
    RelayToTip(WM_LBUTTONUP, flags, point);
    // Cleared before Default: if a paint in there found the flag set, the capture held and the
    // cursor over an unpushed button, DrawItem would push it again.
    m_leftDown = false;
    Default();
}

void CxSkinButton::OnKillFocus(CWnd*)
{
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        m_leftDown = false;
    }
    Default();
}

void CxSkinButton::OnKeyDown(UINT key, UINT, UINT)
{
    if (m_buttonKind != BS_PUSHBUTTON && key == VK_SPACE)
        ApplyClick();
    Default();
}

// Sends BM_SETCHECK to itself, so clicks and checks set from outside share OnSetCheck. A check box
// flips; a radio button only turns on, since a click must not clear the group's choice.
void CxSkinButton::ApplyClick()
{
    if (m_buttonKind == BS_CHECKBOX)
        SendMessage(BM_SETCHECK, m_isChecked ? BST_UNCHECKED : BST_CHECKED);
    else if (m_buttonKind == BS_RADIOBUTTON)
        SendMessage(BM_SETCHECK, BST_CHECKED);
}

LRESULT CxSkinButton::OnSetCheck(WPARAM check, LPARAM)
{
    m_isChecked = check != 0;
    // A push button never stays checked, or DrawItem would keep its pressed face.
    if (m_buttonKind == BS_PUSHBUTTON)
        m_isChecked = false;
    HWND parent = ::GetParent(m_hWnd);
    if (m_buttonKind == BS_RADIOBUTTON && check != 0 && m_hWnd && parent) {
        // Along the group until it comes back to this control. A walk that
        // would never come back (this control hidden or disabled) ends when
        // it meets its first control again.
        HWND first = nullptr;
        // With A, B and C in a group, checking B posts to C and A and stops at B. With B hidden
        // the walk runs C, A, C and stops at the second C. Posted messages are handled after this
        // handler returns, so the others report their old state until then.
        for (HWND next = ::GetNextDlgGroupItem(parent, m_hWnd, FALSE); next && next != m_hWnd && next != first;
             next = ::GetNextDlgGroupItem(parent, next, FALSE)) {
            if (!first)
                first = next;
            ::PostMessageA(next, WM_SKINBUTTON_UNCHECK, 0, 0);
        }
    }
    InvalidateRect(nullptr, TRUE);
    return 0;
}

// The uncheck from another button of the group: it starts no walk of its own and repaints only a
// button that was checked.
LRESULT CxSkinButton::OnSkinUncheck(WPARAM, LPARAM)
{
    if (m_isChecked) {
        m_isChecked = false;
        InvalidateRect(nullptr, TRUE);
    }
    return 0;
}

// The system keeps no check state for an owner-drawn button, so the flag answers; 1 is
// BST_CHECKED.
LRESULT CxSkinButton::OnGetCheck(WPARAM, LPARAM)
{
    return m_isChecked ? 1 : 0;
}
