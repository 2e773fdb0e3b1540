#include "app/ZelmoRezuvIrad.h"

#include <windows.h>
#include <commctrl.h>

#include "app/ZelmoRezuvIradDlg.h"
#include "res/Resource.h"
#include "update/NotifierPolicyKey.h"

BEGIN_MESSAGE_MAP(CZelmoRezuvIradWin7App, CWinApp)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

namespace {

// Also the window's title; one copy at a time in a logon.
const char kInstanceMutexName[] = "ZelmoRezuvIrad Update";

// Where the framework would keep profile values (it keeps none): the text
// in code page 949, as the application wizard wrote it.
const char kProfileRegistryKey[] =
    "\xB7\xCE\xC4\xC3\x20\xC0\xC0\xBF\xEB\x20\xC7\xC1\xB7\xCE\xB1\xD7\xB7\xA5\x20\xB8\xB6\xB9\xFD\xBB\xE7"
    "\xBF\xA1\xBC\xAD\x20\xBB\xFD\xBC\xBA\xB5\xC8\x20\xC0\xC0\xBF\xEB\x20\xC7\xC1\xB7\xCE\xB1\xD7\xB7\xA5";

}  // namespace

CZelmoRezuvIradWin7App::CZelmoRezuvIradWin7App() = default;
CZelmoRezuvIradWin7App::~CZelmoRezuvIradWin7App() = default;

CZelmoRezuvIradWin7App theApp;

BOOL CZelmoRezuvIradWin7App::InitInstance()
{
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    AfxEnableControlContainer(nullptr);

    // Created owned and never closed: the mutex lives until the process ends.
    CreateMutexA(nullptr, TRUE, kInstanceMutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        return FALSE;

    // An administrator turned the notifier off, or its read left the thread
    // impersonating: no request, no window and nothing written.
    if (!PolicyLetsNotifierRun())
        return FALSE;

    SetRegistryKey(kProfileRegistryKey);

    CZelmoRezuvIradWin7Dlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // The program runs once and ends: FALSE skips any message loop.
    return FALSE;
}
