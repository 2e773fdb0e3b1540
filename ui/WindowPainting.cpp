// The notification window's face: three panel bitmaps and two lines of
// text, composed off screen on every erase and copied in one step.
#include "app/ZelmoRezuvIradDlg.h"

BOOL CZelmoRezuvIradWin7Dlg::OnEraseBkgnd(CDC*)
{
    // Always the whole window, through a DC of our own.
    CClientDC window(m_hWnd);
    CDC canvasDC;
    canvasDC.CreateCompatibleDC(&window);
    CBitmap canvas;
    canvas.CreateCompatibleBitmap(&window, m_rectWindow.Width(), m_rectWindow.Height());
    HGDIOBJ oldCanvas = canvasDC.SelectObject(&canvas);
    canvasDC.SetBkMode(TRANSPARENT);

    CDC sourceDC;
    sourceDC.CreateCompatibleDC(&canvasDC);
    HGDIOBJ old = sourceDC.SelectObject(&m_bmpTop);
    canvasDC.BitBlt(0, 0, m_rectTop.Width(), m_rectTop.Height(), &sourceDC, 0, 0, SRCCOPY);
    sourceDC.SelectObject(old);

    // One body row per pixel between the panels: 20 per download site.
    const int bottomTop = m_rectWindow.Height() - m_rectBottom.Height();
    old = sourceDC.SelectObject(&m_bmpBody);
    for (int y = m_rectTop.Height(); y < bottomTop; ++y)
        canvasDC.BitBlt(0, y, m_rectBody.Width(), m_rectBody.Height(), &sourceDC, 0, 0, SRCCOPY);
    sourceDC.SelectObject(old);

    old = sourceDC.SelectObject(&m_bmpBottom);
    canvasDC.BitBlt(0, bottomTop, m_rectBottom.Width(), m_rectBottom.Height(), &sourceDC, 0, 0, SRCCOPY);
    sourceDC.SelectObject(old);

    canvasDC.SetTextColor(RGB(255, 255, 255));
    CRect line = m_rectLine1;
    old = canvasDC.SelectObject(&m_fontNormal);
    canvasDC.DrawText(m_strLine1, m_strLine1.GetLength(), line, 0);
    canvasDC.SelectObject(old);
    line = m_rectLine2;
    old = canvasDC.SelectObject(&m_fontBold);
    canvasDC.DrawText(m_strLine2, m_strLine2.GetLength(), line, 0);
    canvasDC.SelectObject(old);

    window.BitBlt(0, 0, m_rectWindow.Width(), m_rectWindow.Height(), &canvasDC, 0, 0, SRCCOPY);
    canvasDC.SelectObject(oldCanvas);
    return TRUE;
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
