// The program's export services, which the File Export and Un-Pack Files dialogs are opened with.
#pragma once

class IExportShell;

IExportShell& ProgramExportShell();
