/*
 * Holds the one application state, built on first use, and sends message boxes through its hook
 * when set.
 */
#include "project/ProjectApp.h"

#include "ui/MessageBox.h"

CProjectApp& GetProjectApp()
{
    static CProjectApp app;
    return app;
}

int ProjectMessage(const CString& text, UINT type)
{
    CProjectApp& app = GetProjectApp();
    if (app.messageBox)
        return app.messageBox(text, type);
    return AfxMessageBox(text, type);
}
