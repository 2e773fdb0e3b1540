#include "app/ZelmoRezuvIradDlg.h"

#include "framework/WinApp.h"

BEGIN_MESSAGE_MAP(CZelmoRezuvIradWin7Dlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_BUTTON_YES, OnBnClickedYes)
    ON_BN_CLICKED(IDC_BUTTON_NO, OnBnClickedNo)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
END_MESSAGE_MAP()

CZelmoRezuvIradWin7Dlg::CZelmoRezuvIradWin7Dlg(CWnd* parent) : CDialog(IDD, parent)
{
    m_hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CZelmoRezuvIradWin7Dlg::~CZelmoRezuvIradWin7Dlg() = default;

void CZelmoRezuvIradWin7Dlg::DoDataExchange(CDataExchange* pDX)
{
    // Binding subclasses the template's controls; the skinned buttons take
    // over theirs here.
    DDX_Control(pDX, IDC_BUTTON_YES, m_btnYes);
    DDX_Control(pDX, IDC_BUTTON_NO, m_btnNo);
    DDX_Control(pDX, IDC_CHECK_WEEK, m_chkWeek);
}

BOOL CZelmoRezuvIradWin7Dlg::OnQueryEndSession()
{
    // Nothing is kept for later: the session may end whenever it likes.
    return TRUE;
}

void CZelmoRezuvIradWin7Dlg::OnEndSession(BOOL ending)
{
    // Once this returns Windows may end the process at any moment, and it
    // arrives while a request waits as well as while the window is shown.
    // Ending here sends nothing more and writes nothing more: each value
    // written so far is already in the registry, and the key, the handles
    // and the fetch still under way go with the process. A shown window
    // answers nothing, as when it is closed.
    // Not ExitProcess: the worker may be inside WinINet holding a lock that a
    // DLL's detach code would wait for, and the sign-out would hang on us.
    // TerminateProcess runs no detach code, as Microsoft's ExitProcess page
    // advises where the state of every thread is unknown. Wine's WinINet
    // does no clean-up at process exit, so under Wine only its loader's
    // trace of the detach calls tells the two apart.
    if (ending) {
        // It only starts the end: the wait lets this thread go no further.
        // Should it fail, ExitProcess still ends the run.
        if (::TerminateProcess(::GetCurrentProcess(), 0))
            ::WaitForSingleObject(::GetCurrentProcess(), INFINITE);
        ::ExitProcess(0);
    }
}
