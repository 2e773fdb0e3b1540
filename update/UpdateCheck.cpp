// The update check of the notification window: whether it is shown at all.
// A stop ends the modal run before the window is ever seen; the steps after
// a stop still run, so the window is always built and placed.
#include <time.h>

#include "app/ZelmoRezuvIradDlg.h"
#include "update/HttpFetch.h"
#include "update/LocalDateStamp.h"
#include "update/Manifest.h"
#include "update/NumberRules.h"
#include "update/SettingsStore.h"
#include "update/UpdateServer.h"

namespace {

const char kWindowTitle[] = "ZelmoRezuvIrad Update";

// A value that reads, and is not empty.
bool ReadStoredText(const SettingsKey& key, const char* name, char (&buffer)[kSettingBufferSize])
{
    return ReadSettingText(key, name, buffer) == ERROR_SUCCESS && buffer[0] != '\0';
}

}  // namespace

BOOL CZelmoRezuvIradWin7Dlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // No caption bar: the title shows on the taskbar button.
    SetWindowText(kWindowTitle);

    CheckForUpdate();

    MoveWindow(m_rectWindow.left, m_rectWindow.top, m_rectWindow.Width(), m_rectWindow.Height(), TRUE);
    // The system gives the focus to the first control that takes it.
    return TRUE;
}

void CZelmoRezuvIradWin7Dlg::CheckForUpdate()
{
    CString body = HttpGetText(kUpdateServerHost, kManifestPath);
    if (body.IsEmpty())
        EndDialog(IDOK);
    // Whatever is not a manifest yields nothing here, and the schedule then
    // decides as for an empty offer.
    ParseManifest(body, m_updateInfo);
    ApplySchedule();
}

void CZelmoRezuvIradWin7Dlg::ApplySchedule()
{
    SettingsKey key;
    if (OpenSettingsKey(key) != ERROR_SUCCESS) {
        EndDialog(IDOK);
    } else {
        const CString todayText = FormatDateStamp(_time64(nullptr));
        const int32_t today = ParseDecimal(todayText);
        char buffer[kSettingBufferSize];

        // The daily counter. "today" is written first, so a request that
        // fails is not repeated that day.
        const char* lastCount = ReadStoredText(key, kSettingToday, buffer) ? buffer : "0";
        if (ParseDecimal(lastCount) < today) {
            WriteSettingText(key, kSettingToday, todayText);
            HttpGetText(kUpdateServerHost, kCounterPath);
        }

        // A deferral lasts until the day stored in "later"; while it lasts
        // the answered version is not looked at.
        if (ReadStoredText(key, kSettingLater, buffer) && ParseDecimal(buffer) > today) {
            CloseSettingsKey(key);
            EndDialog(IDOK);
        } else if (ReadStoredText(key, kSettingVersion, buffer) &&
                   ParseDecimal(buffer) >= m_updateInfo.versionNumber) {
            CloseSettingsKey(key);
            EndDialog(IDOK);
        }
        CloseSettingsKey(key);
    }
    BuildWindowContents();
}
