#include "framework/Dialog.h"

#include <vector>

#include "framework/WinApp.h"

namespace {

// Our window procedure does the dialog's work; the dialog manager's default
// processing needs nothing more from its dialog procedure.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// The style sits after the extended header in DLGTEMPLATEEX, first in DLGTEMPLATE.
DWORD* TemplateStyle(std::vector<BYTE>& bytes)
{
    const WORD* words = reinterpret_cast<const WORD*>(bytes.data());
    size_t offset = bytes.size() >= 16 && words[0] == 1 && words[1] == 0xFFFF ? 12 : 0;
    return bytes.size() >= offset + 4 ? reinterpret_cast<DWORD*>(bytes.data() + offset) : nullptr;
}

}  // namespace

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (!control.m_hWnd)
        control.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlgWnd);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, OnInitDialogMessage)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

HWND CDialog::CreateFromTemplate()
{
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(m_nIDTemplate), MAKEINTRESOURCEA(5));
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const BYTE* data = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
    if (!data)
        return nullptr;
    // A copy without WS_VISIBLE: the window shows only once the modal loop
    // runs, so a dialog ended during initialisation is never seen.
    std::vector<BYTE> bytes(data, data + ::SizeofResource(module, found));
    if (DWORD* style = TemplateStyle(bytes))
        *style &= ~static_cast<DWORD>(WS_VISIBLE);

    AfxHookWindowCreate(this);
    HWND hwnd = ::CreateDialogIndirectParamA(AfxGetInstanceHandle(),
                                             reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()),
                                             m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, AfxDlgProc, 0);
    bool tookOver = AfxUnhookWindowCreate();
    if (hwnd && !tookOver) {
        // Without our window procedure none of the dialog's handlers would run.
        ::DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

INT_PTR CDialog::DoModal()
{
    m_bContinueModal = true;
    m_nModalResult = -1;
    HWND hwnd = CreateFromTemplate();
    if (!hwnd)
        return -1;

    if (m_bContinueModal) {
        ::ShowWindow(hwnd, SW_SHOWNORMAL);
        MSG msg;
        // A window destroyed by any other path ends the run too.
        while (m_bContinueModal && ::IsWindow(hwnd)) {
            if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
                // Leave WM_QUIT for whoever runs the outer loop.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (!AfxPreTranslateMessage(&msg, this)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
    }
    if (::IsWindow(hwnd)) {
        ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        ::DestroyWindow(hwnd);
    }
    return m_nModalResult;
}

BOOL CDialog::CreateHidden()
{
    return CreateFromTemplate() != nullptr;
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    m_bContinueModal = false;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Keys and the mouse go through the dialog manager: Tab, arrows, the
    // default button, Escape.
    bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                 (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
    return input && ::IsDialogMessageA(m_hWnd, msg);
}
