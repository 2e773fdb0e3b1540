#include "WinApp.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(const char* appName)
{
    g_app = this;
    if (appName)
        m_strAppName = appName;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::SetRegistryKey(const char* company)
{
    m_strRegistryKey = company ? company : "";
}

// There is no help file to open.
void CWinApp::OnHelp() {}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp* AfxGetApp()
{
    return g_app;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}

void AfxEnableControlContainer(void*) {}

int AfxWinMain(HINSTANCE instance)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 0;
    app->m_hInstance = instance;
    if (app->m_strAppName.IsEmpty()) {
        // The default name is the module's file name without its extension.
        char path[MAX_PATH] = {};
        GetModuleFileNameA(instance, path, MAX_PATH - 1);
        CString name = path;
        int slash = name.ReverseFind('\\');
        if (slash >= 0)
            name = name.Mid(slash + 1);
        int dot = name.ReverseFind('.');
        if (dot >= 0)
            name = name.Left(dot);
        app->m_strAppName = name;
    }
    if (!app->InitInstance()) {
        app->ExitInstance();
        return 0;
    }
    return app->ExitInstance();
}
