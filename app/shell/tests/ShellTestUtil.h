// A headless program for the shell's tests: the application object with its main frame, view and
// an empty document, made as start-up makes them, and a project created in the data folder.
#pragma once

#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellMain.h"

#include "core/Registry.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "res/ShellRes.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <memory>

// Removes the application's profile so that a test starts from a fresh one.
inline void DeleteProfile()
{
    RegDeleteKey(HKEY_CURRENT_USER, L"Software\\Kelvanestromveldish");
}

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
        DeleteProfile();
        ShellServices() = CShellServices();
        ShellServices().showSettingsDialog = [](bool) { return IDOK; };
        InstallShellServices();
        app = std::make_unique<COrvaFieldApp>();
        app->AttachToCurrentThread();
        app->SetRegistryKey(L"Kelvanestromveldish");
    }

    void TearDown() override
    {
        if (app)
        {
            for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;)
                app->GetNextDocTemplate(pos)->CloseAllDocuments(TRUE);
            if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
                app->m_pMainWnd->DestroyWindow();
            app->m_pMainWnd = nullptr;
            if (app->m_ClassRegistered)
                ::UnregisterClass(app->m_WindowClassName, app->m_hInstance);
            app.reset();
        }
        GetProjectApp().m_strProjectPath.Empty();
        CTestDriver::Reset();
    }

    // Start-up as far as the main window: folders, settings, template, empty document.
    void StartFrame()
    {
        ASSERT_TRUE(app->RegisterWindowClass());
        app->InitDataFolders();
        app->LoadStdProfileSettings(4);
        app->LoadSettings();
        app->AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(COrvaFieldDoc),
                                                   RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(COrvaFieldView)));
        GetProjectApp().m_bOpening = true;
        app->CWinApp::OnFileNew();
        GetProjectApp().m_bOpening = false;
        ASSERT_NE(app->GetMainFrame(), nullptr);
        app->GetMainFrame()->RecalcLayout();
        // Message boxes take the foreground window as their owner.
        app->GetMainFrame()->SetForegroundWindow();
    }

    // Creates a new project in the data folder through File > New.
    bool NewProject(const CString& name)
    {
        const CString path = app->m_DataFolder + name;
        GetProjectApp().chooseNewProjectFile = [path](const CString&, const CString&, CString& chosen)
        {
            chosen = path;
            return true;
        };
        app->OnFileNew();
        return app->IsProjectOpen() && app->GetActiveDoc() && app->GetActiveDoc()->m_UdfFile.IsOpen();
    }

    COrvaFieldView* View() const
    {
        return dynamic_cast<COrvaFieldView*>(app->GetMainFrame()->GetActiveView());
    }

    std::unique_ptr<COrvaFieldApp> app;
};
