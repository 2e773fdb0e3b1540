// The notification window's face: three panel bitmaps and two lines of
// text, composed off screen on every erase and copied in one step.
#include "app/ZelmoRezuvIradDlg.h"
#include "ui/NotifierFace.h"

#include <algorithm>

BOOL CZelmoRezuvIradWin7Dlg::OnEraseBkgnd(CDC*)
{
    // Always the whole window, through a DC of our own.
    CClientDC window(m_hWnd);
    DrawFace(&window, CRect(0, 0, m_rectWindow.Width(), m_rectWindow.Height()));
    return TRUE;
}

void CZelmoRezuvIradWin7Dlg::DrawFace(CDC* target, const CRect& area)
{
    CDC canvasDC;
    canvasDC.CreateCompatibleDC(target);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(target, area.Width(), area.Height());
    CSelectedObject canvasSelected(canvasDC, canvas.GetSafeHandle());
    canvasDC.SetBkMode(TRANSPARENT);
    // The face is drawn in window coordinates; the canvas holds the area.
    ::SetViewportOrgEx(canvasDC, -area.left, -area.top, nullptr);

    CDC sourceDC;
    sourceDC.CreateCompatibleDC(&canvasDC);
    {
        CSelectedObject top(sourceDC, m_bmpTop.GetSafeHandle());
        canvasDC.BitBlt(0, 0, m_rectTop.Width(), m_rectTop.Height(), &sourceDC, 0, 0, SRCCOPY);
    }
    // One body row per pixel between the panels: 20 per download site.
    const int bottomTop = m_rectWindow.Height() - m_rectBottom.Height();
    {
        CSelectedObject body(sourceDC, m_bmpBody.GetSafeHandle());
        for (int y = std::max<int>(m_rectTop.Height(), area.top); y < std::min<int>(bottomTop, area.bottom); ++y)
            canvasDC.BitBlt(0, y, m_rectBody.Width(), m_rectBody.Height(), &sourceDC, 0, 0, SRCCOPY);
    }
    {
        CSelectedObject bottom(sourceDC, m_bmpBottom.GetSafeHandle());
        canvasDC.BitBlt(0, bottomTop, m_rectBottom.Width(), m_rectBottom.Height(), &sourceDC, 0, 0, SRCCOPY);
    }

    canvasDC.SetTextColor(RGB(255, 255, 255));
    CRect line = m_rectLine1;
    {
        CSelectedObject font(canvasDC, m_fontNormal.GetSafeHandle());
        canvasDC.DrawText(m_strLine1, m_strLine1.GetLength(), line, kLineTextFormat);
    }
    line = m_rectLine2;
    {
        CSelectedObject font(canvasDC, m_fontBold.GetSafeHandle());
        canvasDC.DrawText(m_strLine2, m_strLine2.GetLength(), line, kLineTextFormat);
    }

    target->BitBlt(area.left, area.top, area.Width(), area.Height(), &canvasDC, area.left, area.top, SRCCOPY);
}

// The text lines paint the face beneath them through this: only what the
// DC shows of the face is composed, not the whole window for each line.
LRESULT CZelmoRezuvIradWin7Dlg::OnPrintClient(WPARAM dc, LPARAM)
{
    CDCHandle target(reinterpret_cast<HDC>(dc));
    CRect area(0, 0, m_rectWindow.Width(), m_rectWindow.Height());
    CRect shown;
    switch (::GetClipBox(target, &shown)) {
    case NULLREGION:
        return 0;
    case ERROR:
        break;
    default:
        if (!::IntersectRect(&area, &area, &shown))
            return 0;
    }
    DrawFace(&target, area);
    return 0;
}

void CZelmoRezuvIradWin7Dlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    int iconWidth = ::GetSystemMetrics(SM_CXICON);
    int iconHeight = ::GetSystemMetrics(SM_CYICON);
    CRect client;
    GetClientRect(&client);
    dc.DrawIcon((client.Width() - iconWidth + 1) / 2, (client.Height() - iconHeight + 1) / 2, m_hIcon);
}

HCURSOR CZelmoRezuvIradWin7Dlg::OnQueryDragIcon()
{
    return static_cast<HCURSOR>(m_hIcon);
}
