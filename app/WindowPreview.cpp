#include "app/WindowPreview.h"

#include <commctrl.h>

#include "app/ZelmoRezuvIradDlg.h"

namespace {

// The notification window as the check leaves it when it lets the window
// show: the contents built from the offer, at the window's size and place.
// Only OnInitDialog differs, so that nothing is fetched and no setting read.
class CPreviewDlg : public CZelmoRezuvIradWin7Dlg {
public:
    explicit CPreviewDlg(const UpdateInfo& offer) : m_offer(offer) {}

    bool Draw(WindowPicture& picture);

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_updateInfo = m_offer;
        BuildWindowContents();
        MoveWindow(m_rectWindow.left, m_rectWindow.top, m_rectWindow.Width(), m_rectWindow.Height(), TRUE);
        return TRUE;
    }

private:
    void DrawControl(HWND control, CDC& pictureDC);

    const UpdateInfo& m_offer;
};

bool CPreviewDlg::Draw(WindowPicture& picture)
{
    const int width = m_rectWindow.Width();
    const int height = m_rectWindow.Height();
    if (width <= 0 || height <= 0)
        return false;

    // 32 bits a pixel, top-down: the rows read straight out of the section.
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    CClientDC screen(nullptr);
    CBitmap section;
    if (!section.Attach(::CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0)) || !bits)
        return false;
    CDC pictureDC;
    if (!pictureDC.CreateCompatibleDC(&screen))
        return false;
    CSelectedObject selected(pictureDC, section.GetSafeHandle());

    DrawFace(&pictureDC, CRect(0, 0, width, height));
    // The controls over the face, the bottom of the z-order first, as the
    // screen stacks them.
    HWND first = ::GetWindow(m_hWnd, GW_CHILD);
    for (HWND control = first ? ::GetWindow(first, GW_HWNDLAST) : nullptr; control;
         control = ::GetWindow(control, GW_HWNDPREV)) {
        // IsWindowVisible would say no for every control of a hidden window.
        if (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE)
            DrawControl(control, pictureDC);
    }
    ::GdiFlush();

    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<size_t>(width) * height * 3);
    const BYTE* from = static_cast<const BYTE*>(bits);
    BYTE* to = picture.pixels.data();
    for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i, from += 4, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
    return true;
}

void CPreviewDlg::DrawControl(HWND control, CDC& pictureDC)
{
    CRect place;
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    const int width = place.Width();
    const int height = place.Height();

    // A surface of the control's own, so that the button code's clipping to
    // its client rectangle holds; it starts with the face beneath, as the
    // screen does.
    CDC controlDC;
    controlDC.CreateCompatibleDC(&pictureDC);
    CBitmap surface;
    surface.CreateCompatibleBitmap(&pictureDC, width, height);
    CSelectedObject selected(controlDC, surface.GetSafeHandle());
    controlDC.BitBlt(0, 0, width, height, &pictureDC, place.left, place.top, SRCCOPY);
    // Erase and paint, as on the screen; the colour answers and WM_DRAWITEM
    // reach this window as they do there.
    ::SendMessageA(control, WM_PRINT, reinterpret_cast<WPARAM>(controlDC.GetSafeHdc()),
                   PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT);
    pictureDC.BitBlt(place.left, place.top, width, height, &controlDC, 0, 0, SRCCOPY);
}

}  // namespace

bool DrawNotifierWindow(const UpdateInfo& info, WindowPicture& picture)
{
    // As the notifier's start-up does, before its window exists.
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CPreviewDlg dialog(info);
    if (!dialog.CreateHidden())
        return false;
    const bool drawn = dialog.Draw(picture);
    dialog.DestroyWindow();
    return drawn;
}
