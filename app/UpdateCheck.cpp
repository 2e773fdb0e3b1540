// The update check of the notification window: whether it is shown at all.
// A stop ends the modal run before the window is ever seen; the steps after
// a stop still run, so the window is always built and placed.
#include <time.h>

#include "ManifestKeys.h"
#include "app/ZelmoRezuvIradDlg.h"
#include "update/HttpFetch.h"
#include "update/LocalDateStamp.h"
#include "update/Manifest.h"
#include "update/ManifestTrust.h"
#include "update/NumberRules.h"
#include "update/Schedule.h"
#include "update/SettingsStore.h"
#include "update/UpdateServer.h"

namespace {

const char kWindowTitle[] = "ZelmoRezuvIrad Update";

StoredValue ReadStored(const SettingsKey& key, const char* name, char (&buffer)[kSettingBufferSize])
{
    switch (ReadSettingText(key, name, buffer)) {
    case ERROR_SUCCESS:
        return StoredValue::Of(buffer);
    case ERROR_FILE_NOT_FOUND:
        return StoredValue::Missing();
    default:
        return StoredValue::Broken();
    }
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

    // At the primary monitor's work area's corner: a taskbar at the left or
    // the top stays on top and would cover the window's edge. With the
    // taskbar at the bottom it is the screen's corner. The program is not
    // DPI-aware, so on a scaled display MoveWindow takes scaled coordinates:
    // GetMonitorInfo scales the work area as it does every coordinate it
    // hands such a program, where SPI_GETWORKAREA gives physical pixels.
    RECT work = {};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoA(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor))
        work = monitor.rcWork;
    MoveWindow(work.left + m_rectWindow.left, work.top + m_rectWindow.top, m_rectWindow.Width(), m_rectWindow.Height(),
               TRUE);
    // Where the user asked Windows to show keyboard cues always, the focus is
    // marked from the start; the publisher's preview shows the window as
    // everyone else first sees it.
    BOOL cues = FALSE;
    if (::SystemParametersInfoA(SPI_GETKEYBOARDCUES, 0, &cues, 0) && cues)
        ShowFocusCues();
    // The system gives the focus to the first control that takes it.
    return TRUE;
}

void CZelmoRezuvIradWin7Dlg::CheckForUpdate()
{
    CString body = HttpGetText(kUpdateServerHost, kManifestPath);
    // A build that carries the publisher's keys reads only what one of them
    // signed; anything else is no answer. Without keys none of this is built.
    if constexpr (kManifestKeyCount > 0)
        body = SignedManifestPart(body, kManifestKeys, kManifestKeyCount);
    if (!HoldsManifestRoot(body))
        body.Empty();
    if (body.IsEmpty())
        EndDialog(IDOK);
    // Nor is a manifest the reader refuses (a transfer cut short, a broken
    // tag): it names no version and no site to offer.
    if (!ParseManifest(body, m_updateInfo))
        EndDialog(IDOK);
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
        char installed[kSettingBufferSize];

        // "today" is written first, so a request that fails is not repeated
        // that day.
        if (CountsToday(today, ReadStored(key, kSettingToday, buffer))) {
            WriteSettingText(key, kSettingToday, todayText);
            HttpGetText(kUpdateServerHost, kCounterPath);
        }

        // While a deferral lasts the answered version is not looked at.
        if (DeferralHolds(today, ReadStored(key, kSettingLater, buffer))) {
            CloseSettingsKey(key);
            EndDialog(IDOK);
        } else if (VersionAnswered(m_updateInfo.versionNumber, ReadStored(key, kSettingVersion, buffer),
                                   ReadStored(key, kSettingInstalled, installed))) {
            CloseSettingsKey(key);
            EndDialog(IDOK);
        }
        CloseSettingsKey(key);
    }
    BuildWindowContents();
}
