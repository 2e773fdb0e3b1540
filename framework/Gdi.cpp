/*
 * Fills a bitmap object from the module's resources or to match a DC.
 */
#include "framework/Gdi.h"

#include "framework/WinApp.h"

BOOL CBitmap::LoadBitmap(UINT id)
{
    return LoadBitmap(AfxGetResourceHandle(), id);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    // Even a failed creation deletes the bitmap held before.
    return Attach(::CreateCompatibleBitmap(dc->GetSafeHdc(), width, height));
}
