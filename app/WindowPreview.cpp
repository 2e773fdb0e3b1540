#include "app/WindowPreview.h"

#include <commctrl.h>

#include <string>

#include "app/ZelmoRezuvIradDlg.h"
#include "ui/NotifierFace.h"

namespace {

// The notification window as the check leaves it when it lets the window
// show: the contents built from the offer, at the window's size and place.
// Only OnInitDialog differs, so that nothing is fetched and no setting read.
class CPreviewDlg : public CZelmoRezuvIradWin7Dlg {
public:
    CPreviewDlg(const UpdateInfo& offer, UINT codePage) : m_offer(offer), m_codePage(codePage) {}

    bool Draw(WindowPicture& picture);

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        m_updateInfo = m_offer;
        BuildWindowContents();
        if (m_codePage != CP_ACP && m_codePage != ::GetACP())
            ShowTextsInCodePage();
        MoveWindow(m_rectWindow.left, m_rectWindow.top, m_rectWindow.Width(), m_rectWindow.Height(), TRUE);
        return TRUE;
    }

private:
    void DrawControl(HWND control, CDC& pictureDC);
    void ShowTextsInCodePage();
    void DrawLine(CDC& pictureDC, const std::wstring& text, CRect place, CFont& font);

    const UpdateInfo& m_offer;
    UINT m_codePage;
    // The two lines in that code page, drawn over the face in place of the
    // window's own, which this Windows would read in its own code page.
    std::wstring m_line1;
    std::wstring m_line2;
};

// As a Windows whose ANSI code page is m_codePage turns the bytes into
// characters: the captions take them converted, the face draws no line of
// its own and the picture gets them in its place.
void CPreviewDlg::ShowTextsInCodePage()
{
    // Past the window procedures, which are ANSI and would turn the text into
    // this Windows' code page again; the button draws what the window holds.
    for (size_t i = 0; i < m_siteButtons.size(); ++i) {
        const std::wstring name = TextInCodePage(m_updateInfo.sites.names[i], m_codePage);
        ::DefWindowProcW(m_siteButtons[i]->m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    m_line1 = TextInCodePage(m_strLine1, m_codePage);
    m_line2 = TextInCodePage(m_strLine2, m_codePage);
    m_strLine1.Empty();
    m_strLine2.Empty();
}

void CPreviewDlg::DrawLine(CDC& pictureDC, const std::wstring& text, CRect place, CFont& font)
{
    CSelectedObject selected(pictureDC, font.GetSafeHandle());
    ::SetBkMode(pictureDC, TRANSPARENT);
    ::SetTextColor(pictureDC, RGB(255, 255, 255));
    ::DrawTextW(pictureDC, text.c_str(), static_cast<int>(text.size()), &place, kLineTextFormat);
}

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
    // Over the line controls, which show the face beneath them.
    if (!m_line1.empty() || !m_line2.empty()) {
        DrawLine(pictureDC, m_line1, m_rectLine1, m_fontNormal);
        DrawLine(pictureDC, m_line2, m_rectLine2, m_fontBold);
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

bool DrawNotifierWindow(const UpdateInfo& info, WindowPicture& picture, UINT codePage)
{
    // As the notifier's start-up does, before its window exists.
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CPreviewDlg dialog(info, codePage);
    if (!dialog.CreateHidden())
        return false;
    const bool drawn = dialog.Draw(picture);
    dialog.DestroyWindow();
    return drawn;
}

std::wstring TextInCodePage(const CString& text, UINT codePage)
{
    const int size = ::MultiByteToWideChar(codePage, 0, text, text.GetLength(), nullptr, 0);
    if (size <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(codePage, 0, text, text.GetLength(), &wide[0], size);
    return wide;
}
