// The project's side of logged-feature themes: its attribute definitions keep their theme
// settings (CThemeSettings) and the path of the theme file that holds the classes. These entry
// points read such a file and classify a logged feature with it; the program installs them as the
// project's readThemeFile and applyTheme hooks.
#pragma once

#include "core/CString.h"

class CTheme;
class CThemeSettings;
class CUdfFeatureRecord;

// The theme's settings from the project's record (the classes are not in it).
void ThemeFromSettings(const CThemeSettings& settings, CTheme& theme);
// The project's record of a theme's settings and of its theme file (the theme's name).
void SettingsFromTheme(const CTheme& theme, CThemeSettings& settings);
// Writes the theme's classes to the theme file and keeps them as the classes that features
// classified by that file take from now on; false when the file cannot be written.
bool WriteThemeFileForProject(const CString& path, const CTheme& theme);
// Themes edited with the feature codes wait until the feature codes are saved: a theme accepted in
// the editor is queued, its file written with the feature file (WriteQueuedThemeFiles, before the
// feature file), and the queue dropped when the edits are not saved, so that a theme file never
// holds classes its feature file does not name.
void QueueThemeFileForProject(const CString& path, const CTheme& theme);
// True when the path is queued, or a file is there.
bool IsThemeFileTaken(const CString& path);
// The classes queued for the path (null when none is): the editor opens a queued theme with them.
const CTheme* QueuedThemeFile(const CString& path);
// Writes every queued theme file (each whole, beside the old one and renamed over it). On a failure
// the files written before it are put back as they were, the queue is kept, the path that failed is
// given and false returned. After a success RestoreWrittenThemeFiles can still put them back (the
// feature file that follows did not save); the next write or drop forgets that.
bool WriteQueuedThemeFiles(CString& failedPath);
void RestoreWrittenThemeFiles();
void DropQueuedThemeFiles();
// Reads the theme file into a theme (its classes) and records the path in the settings; false
// when the file cannot be read.
bool ReadThemeFileForProject(const CString& path, CThemeSettings& settings);
// Classifies a feature by the settings and the classes of their theme file (read once per path
// and kept until the file is read again); true when the feature's value was classed (a feature
// that matches no class takes the unclassed display).
bool ApplyThemeToFeature(const CThemeSettings& settings, CUdfFeatureRecord* feature);
