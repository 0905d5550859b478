// The installers of the single services objects, one per subsystem. They live beside their
// classes because the project's and the coordinate system's headers each declare a zone-settings
// structure of their own and cannot be included in one source file.
#pragma once

// Installs the program's CProgramCoordSysServices (one object for the run).
void InstallCoordSysServices();
// Installs the program's CProgramFoundationServices (one object for the run).
void InstallFoundationServices();
