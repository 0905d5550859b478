// Helpers shared by the Settings dialog's pages: string-table texts with their fallbacks, list
// filling and showing or enabling controls. (The baud-rate lists are CBaudRateCombo.)
#pragma once

#include "ui/Controls.h"
#include "ui/DDX.h"
#include "ui/Dialog.h"

#include <initializer_list>

namespace settings_pages
{
CString Str(UINT id, const wchar_t* fallback);
CComboBox* Combo(CWnd* page, int id);
void FillCombo(CWnd* page, int id, std::initializer_list<const wchar_t*> items);
void FillComPorts(CWnd* page, int id);
void Show(CWnd* page, int id, bool show);
void Enable(CWnd* page, int id, bool on);
int NearestPosition(int position, int count);
} // namespace settings_pages
