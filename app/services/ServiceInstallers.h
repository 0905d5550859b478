// The installers of the single services objects, one per subsystem; each lives beside its class.
#pragma once

// Installs the program's CProgramCoordSysServices (one object for the run).
void InstallCoordSysServices();
