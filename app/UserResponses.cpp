// The user's answers: YES opens the chosen site and records the version; NO
// defers for a week or records the version. Enter, Escape and F1 do nothing.
#include "app/ZelmoRezuvIradDlg.h"

#include <objbase.h>
#include <shellapi.h>
#include <time.h>

#include <cstdio>

#include "update/LocalDateStamp.h"
#include "update/SettingsStore.h"
#include "update/WebLink.h"

namespace {

// The offered version as it is stored: signed decimal, no leading zeros.
void WriteAnsweredVersion(const SettingsKey& key, int32_t versionNumber)
{
    char text[kSettingBufferSize] = {};
    std::snprintf(text, sizeof text, "%d", static_cast<int>(versionNumber));
    WriteSettingText(key, kSettingVersion, text);
}

// ShellExecute hands a link to the default browser through shell extensions
// that need COM on the calling thread. Only YES opens a link, so only YES
// pays for it. Without it the program goes on as before.
class ComApartment {
public:
    ComApartment() : m_initialized(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComApartment()
    {
        if (m_initialized)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_initialized;
};

// Internet Explorer first; where it is retired or removed, the user's
// default browser.
void OpenInBrowser(const char* link)
{
    const ComApartment com;
    HINSTANCE started = ::ShellExecuteA(nullptr, "open", "iexplore.exe", link, nullptr, SW_SHOWMAXIMIZED);
    if (reinterpret_cast<INT_PTR>(started) <= 32)
        ::ShellExecuteA(nullptr, "open", link, nullptr, nullptr, SW_SHOWMAXIMIZED);
}

bool MovesFocus(WPARAM key)
{
    return key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

}  // namespace

void CZelmoRezuvIradWin7Dlg::OnBnClickedYes()
{
    // Gone before the browser starts.
    ShowWindow(SW_HIDE);

    int id = GetCheckedRadioButton(IDC_RADIO_SITE_FIRST, IDC_RADIO_SITE_FIRST - 1 + m_updateInfo.siteCount);
    if (id != 0) {
        const CString link = WebLinkToOpen(m_updateInfo.sites.links[id - IDC_RADIO_SITE_FIRST]);
        if (!link.IsEmpty())
            OpenInBrowser(link);
    }

    SettingsKey key;
    if (OpenSettingsKey(key) == ERROR_SUCCESS) {
        WriteAnsweredVersion(key, m_updateInfo.versionNumber);
        CloseSettingsKey(key);
    }
    EndDialog(IDOK);
}

void CZelmoRezuvIradWin7Dlg::OnBnClickedNo()
{
    SettingsKey key;
    bool opened = OpenSettingsKey(key) == ERROR_SUCCESS;
    if (m_chkWeek.SendMessage(BM_GETCHECK, 0, 0)) {
        if (opened)
            WriteSettingText(key, kSettingLater, FormatDeferralStamp(_time64(nullptr)));
    } else if (opened) {
        WriteAnsweredVersion(key, m_updateInfo.versionNumber);
    }
    CloseSettingsKey(key);
    EndDialog(IDOK);
}

BOOL CZelmoRezuvIradWin7Dlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN) {
        // Consumed before the dialog manager could end or disturb the window.
        if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_F1)
            return TRUE;
        // From the first key that moves the focus on, the focus is marked, as
        // the dialog manager of Windows shows it on its own controls.
        if (MovesFocus(msg->wParam))
            ShowFocusCues();
    }
    return CDialog::PreTranslateMessage(msg);
}
