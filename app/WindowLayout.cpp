// The notification window's contents, its control colours and its dragging.
#include "app/ZelmoRezuvIradDlg.h"
#include "ui/NotifierFace.h"
#include "ui/ShownText.h"

namespace {

const COLORREF kWhite = RGB(255, 255, 255);
// WS_CHILD | WS_VISIBLE | BS_NOTIFY | BS_AUTORADIOBUTTON: no tab stop, no
// group of their own, so choosing one clears the others.
const DWORD kSiteRadioStyle = 0x50004009;
// The lines as plain static text.
const DWORD kLineTextStyle = WS_CHILD | WS_VISIBLE | SS_LEFT;
const short kFocusInset = 3;

}  // namespace

void CZelmoRezuvIradWin7Dlg::BuildWindowContents()
{
    m_bmpTop.LoadBitmap(IDB_TOP);
    m_rectTop.SetRect(0, 0, kNotifierWidth, 138);
    m_bmpBottom.LoadBitmap(IDB_BOTTOM);
    m_rectBottom.SetRect(0, 0, kNotifierWidth, 76);
    m_bmpBody.LoadBitmap(IDB_BODY);
    m_rectBody.SetRect(0, 0, kNotifierWidth, 1);

    m_rectWindow.SetRect(0, 0, kNotifierWidth, m_updateInfo.siteCount * kSiteRowHeight + kNotifierBaseHeight);
    m_rectLine1 = kLine1Rect;
    m_rectLine2 = kLine2Rect;

    CreateLineFont(m_fontNormal, FW_NORMAL);
    CreateLineFont(m_fontBold, FW_BOLD);

    m_strLine1 = "Zelmo RezuvIrad ";
    m_strLine1 += m_updateInfo.displayVersion;
    m_strLine1 += " is released.";
    m_strLine2 = "Would you like to download?";

    m_rectDrag.SetRect(0, 0, kNotifierWidth, 27);
    m_ptDragStart = CPoint(0, 0);
    m_bDragging = FALSE;

    PlaceControls();
}

void CZelmoRezuvIradWin7Dlg::PlaceControls()
{
    const int height = m_rectWindow.Height();

    m_rectYes.SetRect(221, height - 50, 305, height - 25);
    m_btnYes.LoadSkin(IDB_YES_NORMAL, IDB_YES_PRESSED, IDB_YES_HOVER);
    m_btnYes.SetCaptionOnFace(false);
    m_btnYes.MoveWindow(m_rectYes.left, m_rectYes.top, 84, 25, TRUE);

    m_rectNo.SetRect(314, height - 50, 398, height - 25);
    m_btnNo.LoadSkin(IDB_NO_NORMAL, IDB_NO_PRESSED, IDB_NO_HOVER);
    m_btnNo.SetCaptionOnFace(false);
    m_btnNo.MoveWindow(m_rectNo.left, m_rectNo.top, 84, 25, TRUE);

    // Checked every time the window is built, whatever was chosen before.
    m_chkWeek.MoveWindow(33, height - 45, 180, 15, TRUE);
    m_chkWeek.SendMessage(BM_SETCHECK, BST_CHECKED);

    CRect row = kFirstSiteRect;
    for (int i = 0; i < m_updateInfo.siteCount; ++i) {
        std::unique_ptr<CButton> radio(new CButton);
        radio->Create(m_updateInfo.sites.names[i], kSiteRadioStyle, row, this, IDC_RADIO_SITE_FIRST + i);
        m_siteButtons.push_back(std::move(radio));
        row.top += kSiteRowHeight;
        row.bottom = row.top + 12;
    }
    if (m_updateInfo.siteCount >= 1)
        ::SendDlgItemMessageA(m_hWnd, IDC_RADIO_SITE_FIRST, BM_SETCHECK, BST_CHECKED, 0);

    // The two lines once more, as the static text a screen reader reads when
    // the window opens: named with the words the face shows. Last and
    // in a group of their own, so neither Tab nor the arrow keys reach them;
    // they paint the face beneath them, so nothing looks different.
    m_txtLine1.Create(AccessibleCaption(ShownText(m_strLine1)), kLineTextStyle | WS_GROUP, m_rectLine1, this,
                      IDC_TEXT_LINE1);
    m_txtLine2.Create(AccessibleCaption(ShownText(m_strLine2)), kLineTextStyle, m_rectLine2, this, IDC_TEXT_LINE2);
}

void CZelmoRezuvIradWin7Dlg::ShowFocusCues()
{
    if (m_bFocusCues)
        return;
    m_bFocusCues = TRUE;
    // A dotted rectangle inside the face of YES or NO while it has the focus.
    m_btnYes.SetFocusInset(kFocusInset);
    m_btnNo.SetFocusInset(kFocusInset);
    m_btnYes.InvalidateRect(nullptr, TRUE);
    m_btnNo.InvalidateRect(nullptr, TRUE);
}

HBRUSH CZelmoRezuvIradWin7Dlg::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, control, kind);
    UINT id = control ? static_cast<UINT>(control->GetDlgCtrlID()) : 0;
    // The check box and the site radio buttons sit on white; black text
    // stays readable there under a dark high-contrast scheme too.
    if (id == IDC_CHECK_WEEK || id > IDC_RADIO_SITE_FIRST - 1) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetBkColor(kWhite);
        dc->SetTextColor(RGB(0, 0, 0));
        // The check box keeps its template font: its caption fits only there.
        if (id != IDC_CHECK_WEEK)
            dc->SelectObject(&m_fontNormal);
        if (!m_brushWhite.IsLoaded())
            m_brushWhite.CreateSolidBrush(kWhite);
        return m_brushWhite;
    }
    return brush;
}

void CZelmoRezuvIradWin7Dlg::OnLButtonDown(UINT, CPoint point)
{
    if (m_rectDrag.PtInRect(point)) {
        m_ptDragStart = point;
        SetCapture();
        m_bDragging = TRUE;
    }
    Default();
}

void CZelmoRezuvIradWin7Dlg::OnMouseMove(UINT flags, CPoint point)
{
    // Only with the left button alone: Shift, Ctrl or another button pause the drag.
    if (flags == MK_LBUTTON && m_bDragging) {
        CRect window;
        GetWindowRect(&window);
        MoveWindow(window.left + point.x - m_ptDragStart.x, window.top + point.y - m_ptDragStart.y, window.Width(),
                   window.Height(), TRUE);
    }
    Default();
}

void CZelmoRezuvIradWin7Dlg::OnLButtonUp(UINT, CPoint)
{
    m_bDragging = FALSE;
    ::ReleaseCapture();
    Default();
}

void CZelmoRezuvIradWin7Dlg::OnDestroy()
{
    CDialog::OnDestroy();
    m_bmpTop.DeleteObject();
    m_bmpBottom.DeleteObject();
    m_bmpBody.DeleteObject();
    m_fontNormal.DeleteObject();
    m_fontBold.DeleteObject();
}
