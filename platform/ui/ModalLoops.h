// How many modal loops (dialogs, message boxes, pop-up menus) run on the user-interface thread,
// nested ones counted each; CWnd::RunModalLoop keeps the count.
#pragma once

int AfxModalLoopDepth();
