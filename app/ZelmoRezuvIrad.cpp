#include "app/ZelmoRezuvIrad.h"

#include "res/Resource.h"

BEGIN_MESSAGE_MAP(CZelmoRezuvIradWin7App, CWinApp)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CZelmoRezuvIradWin7App::CZelmoRezuvIradWin7App() = default;
CZelmoRezuvIradWin7App::~CZelmoRezuvIradWin7App() = default;

CZelmoRezuvIradWin7App theApp;

BOOL CZelmoRezuvIradWin7App::InitInstance()
{
    // The program runs once and ends: returning FALSE skips any message loop.
    return FALSE;
}
