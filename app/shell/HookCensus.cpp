// The census of the program's hooks (see HookCensus.h).
#include "shell/HookCensus.h"

#include "attributes/AttributeForm.h"
#include "attributes/DataLinks.h"
#include "attributes/FeatureCodesApp.h"
#include "attributes/FoundRecordDlg.h"
#include "attributes/Hyperlinks.h"
#include "attributes/SerialInput.h"
#include "foundation/CSettingsDlg.h"
#include "logging/CFindDlg.h"
#include "logging/NavigationEntry.h"
#include "mapcontrol/MapApp.h"
#include "maptools/MapToolsHost.h"
#include "project/CFeatureDisplayDlg.h"
#include "project/ProjectApp.h"
#include "project/ProjectServices.h"
#include "shell/ShellServices.h"
#include "services/CProgramCoordSysServices.h"

// A hook of a process-wide structure: set when the member holds a target. ORVA_HOOK_OWN names a
// hook whose caller runs the library's own real operation while it is empty (a seam for tests),
// ORVA_HOOK_PLATFORM one that stands for something this platform does not have.
// clang-format off
#define ORVA_HOOK_ENTRY(owner, object, member, own, platform) \
    CHookCensusEntry{#owner, #member, [] { return static_cast<bool>(object.member); }, \
                     [] { object.member = nullptr; }, \
                     []() -> const std::type_info* { return object.member ? &object.member.target_type() : nullptr; }, \
                     own, platform}
// Each use becomes three small functions without captures, so object has to be an expression that
// works at file scope, such as ShellServices(). It is evaluated anew on each call, which makes an
// entry report the hook as it is at that moment, not as it was when the list was built. For
// example, ORVA_HOOK(CMapApp, GetMapApp(), showMessage) gives the texts CMapApp and showMessage, a
// test of GetMapApp().showMessage, a function that empties it and one that returns its target's
// type. The two empty strings mean that neither special case applies.
#define ORVA_HOOK(owner, object, member) ORVA_HOOK_ENTRY(owner, object, member, std::string(), std::string())
// The own text is only a note: the test, clear and type functions are the same as for ORVA_HOOK,
// so an empty hook still tests as not set, and a reader has to look at the note to see that
// something else does the work. An unset isGpsEmulation, for instance, carries the note about the
// foundation's services. Clearing such a hook brings the built-in operation back. The note goes
// before the platform text; both are strings, so swapping them would compile and put the hook in
// the wrong group.
#define ORVA_HOOK_OWN(owner, object, member, own) ORVA_HOOK_ENTRY(owner, object, member, own, std::string())
// makePowerNotify is the one hook entered this way. Its reason is written as several string
// literals side by side, which the compiler joins, so each piece but the last has to end in a
// space or two words run together. Commas inside the quotes don't split the macro's arguments, but
// one outside them would. In all three macros owner and member pass through the outer macro before
// # turns them into text, so a name that is itself a macro would be expanded first, both in the
// text and in the member access.
#define ORVA_HOOK_PLATFORM(owner, object, member, why) ORVA_HOOK_ENTRY(owner, object, member, std::string(), why)
// clang-format on

const std::vector<CHookCensusEntry>& ProgramHookCensus()
{
    // Built once, on the first call; a thread that arrives meanwhile waits for it. Building runs
    // none of the lambdas, so the list can be made before or after the hooks are filled. It is
    // kept by hand: a new hook is not counted until it gets a line here, while a renamed or
    // removed member stops the build. The owner is plain text that the compiler does not compare
    // with the object. Some member names occur under several owners, such as relocatePoint in
    // CMapApp and CProjectApp, so only owner and member together identify a hook.
    static const std::vector<CHookCensusEntry> census = {
        ORVA_HOOK(CShellServices, ShellServices(), showSettingsDialog),
        ORVA_HOOK(CShellServices, ShellServices(), isGpsTrackShown),
        ORVA_HOOK(CShellServices, ShellServices(), setGpsTrackShown),
        ORVA_HOOK(CShellServices, ShellServices(), showGpsTrackSettings),
        ORVA_HOOK(CShellServices, ShellServices(), showGpsCursorSettings),
        ORVA_HOOK(CShellServices, ShellServices(), showDisplayControls),
        ORVA_HOOK(CShellServices, ShellServices(), assignDbFields),
        ORVA_HOOK(CShellServices, ShellServices(), showVersionsDialog),
        ORVA_HOOK(CShellServices, ShellServices(), createRawDataLog),
        ORVA_HOOK(CShellServices, ShellServices(), runScript),
        ORVA_HOOK(CShellServices, ShellServices(), isExtensionScript),
        ORVA_HOOK(CShellServices, ShellServices(), showNoGpsDataDialog),
        ORVA_HOOK(CShellServices, ShellServices(), showExportDialog),
        ORVA_HOOK(CShellServices, ShellServices(), unpackFiles),
        ORVA_HOOK(CShellServices, ShellServices(), laserUseGps),
        ORVA_HOOK(CShellServices, ShellServices(), loadMemberSettings),
        ORVA_HOOK(CShellServices, ShellServices(), saveMemberSettings),
        ORVA_HOOK(CShellServices, ShellServices(), refreshBasemapSelection),
        ORVA_HOOK(CShellServices, ShellServices(), registerConnectorReceivers),
        ORVA_HOOK(CShellServices, ShellServices(), askAttributes),
        ORVA_HOOK(CShellServices, ShellServices(), selectFeatureToLog),
        ORVA_HOOK(CShellServices, ShellServices(), dispatchSerialLine),
        ORVA_HOOK(CShellServices, ShellServices(), logBySource),
        ORVA_HOOK(CShellServices, ShellServices(), logByInterval),
        ORVA_HOOK(CShellServices, ShellServices(), chooseOpenFeature),
        ORVA_HOOK(CShellServices, ShellServices(), mapIsReady),
        ORVA_HOOK(CShellServices, ShellServices(), mapCanZoomPrevious),
        ORVA_HOOK(CShellServices, ShellServices(), createMapControl),
        ORVA_HOOK(CShellServices, ShellServices(), navigate),
        ORVA_HOOK(CShellServices, ShellServices(), showGpsDialog),
        ORVA_HOOK(CShellServices, ShellServices(), showLaserConfig),
        ORVA_HOOK(CShellServices, ShellServices(), showLengthArea),
        ORVA_HOOK(CShellServices, ShellServices(), showDistanceBetweenPoints),
        ORVA_HOOK(CShellServices, ShellServices(), showHeightOfObject),
        ORVA_HOOK(CShellServices, ShellServices(), showGridLayout),
        ORVA_HOOK(CShellServices, ShellServices(), showCreateBuffer),
        ORVA_HOOK(CShellServices, ShellServices(), showSplitFeature),
        ORVA_HOOK(CShellServices, ShellServices(), showMergeFeatures),
        ORVA_HOOK(CShellServices, ShellServices(), showLoggedItems),
        ORVA_HOOK(CShellServices, ShellServices(), showFind),
        ORVA_HOOK(CShellServices, ShellServices(), showMapLayers),
        ORVA_HOOK(CShellServices, ShellServices(), showLegendHelp),
        ORVA_HOOK(CShellServices, ShellServices(), activeLayerThemeEnabled),
        ORVA_HOOK(CShellServices, ShellServices(), hasActiveLayer),
        ORVA_HOOK(CShellServices, ShellServices(), showSkyPlot),
        ORVA_HOOK(CShellServices, ShellServices(), showFeatureCodes),
        ORVA_HOOK(CShellServices, ShellServices(), showMifExport),
        ORVA_HOOK(CShellServices, ShellServices(), askLineOffset),
        ORVA_HOOK(CShellServices, ShellServices(), generaliseLine),
        ORVA_HOOK(CShellServices, ShellServices(), selectPoint),
        ORVA_HOOK(CShellServices, ShellServices(), relocateManual),
        ORVA_HOOK(CShellServices, ShellServices(), relocateByGps),
        ORVA_HOOK(CShellServices, ShellServices(), relocateByLaser),
        ORVA_HOOK(CShellServices, ShellServices(), selectDestination),
        ORVA_HOOK(CShellServices, ShellServices(), moveBasemapPoint),
        ORVA_HOOK(CShellServices, ShellServices(), basemapSelection),
        ORVA_HOOK(CShellServices, ShellServices(), clearBasemapSelection),
        ORVA_HOOK(CShellServices, ShellServices(), deleteBasemapElement),
        ORVA_HOOK(CShellServices, ShellServices(), createCadPolyline),
        ORVA_HOOK(CShellServices, ShellServices(), createCadPoint),
        ORVA_HOOK(CShellServices, ShellServices(), createCadBlock),
        ORVA_HOOK(CShellServices, ShellServices(), fireUserCommand),
        ORVA_HOOK(CMapApp, GetMapApp(), activeDocument),
        ORVA_HOOK(CMapApp, GetMapApp(), isProjectOpen),
        ORVA_HOOK_OWN(CMapApp, GetMapApp(), isGpsEmulation,
                      "the foundation's services, which are the program's"),
        ORVA_HOOK(CMapApp, GetMapApp(), waypointFlag),
        ORVA_HOOK(CMapApp, GetMapApp(), showMessage),
        ORVA_HOOK(CMapApp, GetMapApp(), setCoordSys),
        ORVA_HOOK(CMapApp, GetMapApp(), fireScriptEvent),
        ORVA_HOOK(CMapApp, GetMapApp(), showWaypointInfo),
        ORVA_HOOK(CMapApp, GetMapApp(), showLoggedDataInfo),
        ORVA_HOOK(CMapApp, GetMapApp(), logPointAtMapLocation),
        ORVA_HOOK(CMapApp, GetMapApp(), relocatePoint),
        ORVA_HOOK(CMapApp, GetMapApp(), lastGpsFix),
        ORVA_HOOK(CMapApp, GetMapApp(), showSnapSettings),
        ORVA_HOOK(CMapApp, GetMapApp(), recomputeAutoAttributes),
        ORVA_HOOK(CMapApp, GetMapApp(), setStylusMode),
        ORVA_HOOK(CMapApp, GetMapApp(), checkZoomBarButton),
        ORVA_HOOK(CMapApp, GetMapApp(), choosePoint),
        ORVA_HOOK_OWN(CMapApp, GetMapApp(), editNote, "the map control's Note dialog"),
        ORVA_HOOK(CMapApp, GetMapApp(), isDopAcceptable),
        ORVA_HOOK(CMapApp, GetMapApp(), chooseLine),
        ORVA_HOOK_OWN(CMapApp, GetMapApp(), confirmDontAsk,
                      "the program's message box with its don't-ask box"),
        ORVA_HOOK(CMapApp, GetMapApp(), mergeOutlines),
        ORVA_HOOK(CMapApp, GetMapApp(), createFeatureFromMergedPoints),
        ORVA_HOOK(CMapApp, GetMapApp(), isRasterRendering),
        ORVA_HOOK_OWN(CMapApp, GetMapApp(), chooseSavedView, "the map control's Saved Map Views dialog"),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), activeDocument),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), hasView),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), highlightedFeature),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), mapMode),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), selectedElement),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), selectedVertex),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), clearBasemapSelection),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), mainMap),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), createMap),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), followLocationOff),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), setLoggingBeep),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), raiseHint),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), deleteFeature),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), logAreaFromPolyline),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), logFeatureFromPoints),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), chooseFeatureType),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), selectPoint),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), selectSymbol),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), symbolCount),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), symbolIcon),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), displayUnit),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), displayToMeters),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), gridToLatLon),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), latLonToGrid),
        ORVA_HOOK_OWN(CMapToolsHost, MapToolsHost(), chooseFile,
                      "the program's file dialog (CFileDialogCE2)"),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), waypointFolder),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), waypointFormat),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), projectFolder),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), projectTitle),
        ORVA_HOOK(CMapToolsHost, MapToolsHost(), showWaypoints),
        ORVA_HOOK_OWN(CMapToolsHost, MapToolsHost(), getProfileInt, "the application profile"),
        ORVA_HOOK_OWN(CMapToolsHost, MapToolsHost(), getProfileString, "the application profile"),
        ORVA_HOOK_OWN(CMapToolsHost, MapToolsHost(), writeProfileInt, "the application profile"),
        ORVA_HOOK_OWN(CMapToolsHost, MapToolsHost(), writeProfileString, "the application profile"),
        ORVA_HOOK(CProjectApp, GetProjectApp(), chooseNewProjectFile),
        ORVA_HOOK(CProjectApp, GetProjectApp(), moveFileToStorageFolder),
        ORVA_HOOK(CProjectApp, GetProjectApp(), chooseFolder),
        ORVA_HOOK(CProjectApp, GetProjectApp(), showSettingsDialog),
        ORVA_HOOK(CProjectApp, GetProjectApp(), endRawDataLog),
        ORVA_HOOK(CProjectApp, GetProjectApp(), stopRawDataLog),
        ORVA_HOOK(CProjectApp, GetProjectApp(), addRecentProject),
        ORVA_HOOK(CProjectApp, GetProjectApp(), reloadBasemap),
        ORVA_HOOK(CProjectApp, GetProjectApp(), clearBasemap),
        ORVA_HOOK(CProjectApp, GetProjectApp(), loadRedlining),
        ORVA_HOOK(CProjectApp, GetProjectApp(), saveRedlining),
        ORVA_HOOK(CProjectApp, GetProjectApp(), clearLaserReferences),
        ORVA_HOOK(CProjectApp, GetProjectApp(), clearManualPosition),
        ORVA_HOOK(CProjectApp, GetProjectApp(), laserReferencesPoint),
        ORVA_HOOK(CProjectApp, GetProjectApp(), layoutViewPanel),
        ORVA_HOOK(CProjectApp, GetProjectApp(), resetLoggingState),
        ORVA_HOOK(CProjectApp, GetProjectApp(), activeMapControl),
        ORVA_HOOK(CProjectApp, GetProjectApp(), initGeodeticParams),
        ORVA_HOOK(CProjectApp, GetProjectApp(), formatGeodeticParams),
        ORVA_HOOK(CProjectApp, GetProjectApp(), sideshot),
        ORVA_HOOK(CProjectApp, GetProjectApp(), zoneIndex),
        ORVA_HOOK(CProjectApp, GetProjectApp(), relocatePoint),
        ORVA_HOOK(CProjectApp, GetProjectApp(), recomputeAutoAttributes),
        ORVA_HOOK(CProjectApp, GetProjectApp(), computeAutoValue),
        ORVA_HOOK(CProjectApp, GetProjectApp(), loadWaypoints),
        ORVA_HOOK(CProjectApp, GetProjectApp(), clearWaypoints),
        ORVA_HOOK(CProjectApp, GetProjectApp(), forgetDrawnModel),
        ORVA_HOOK(CProjectApp, GetProjectApp(), readThemeFile),
        ORVA_HOOK(CProjectApp, GetProjectApp(), applyTheme),
        ORVA_HOOK(CProjectApp, GetProjectApp(), popupMessage),
        ORVA_HOOK(CProjectApp, GetProjectApp(), openDocument),
        ORVA_HOOK(CProjectApp, GetProjectApp(), openHyperlink),
        ORVA_HOOK(CProjectApp, GetProjectApp(), messageBox),
        ORVA_HOOK(CProjectApp, GetProjectApp(), showNotice),
        ORVA_HOOK(CProjectApp, GetProjectApp(), programVersion),
        ORVA_HOOK_PLATFORM(
            ProjectServices, GetProjectServices(), makePowerNotify,
            "no power manager on Linux: the foundation's CPowerNotify reports a resume when the "
            "host really slept (the boot clock ran on while the monotonic clock stood still), and "
            "the project's data files take it as on the handheld; no other power event comes"),
        ORVA_HOOK_OWN(ProjectServices, GetProjectServices(), sleep, "the core's Sleep"),
        ORVA_HOOK(ProjectServices, GetProjectServices(), messageBox),
        ORVA_HOOK(ProjectServices, GetProjectServices(), waitCursor),
        ORVA_HOOK(ProjectServices, GetProjectServices(), latLonToGrid),
        ORVA_HOOK(ProjectServices, GetProjectServices(), gpsStatusText),
        ORVA_HOOK(CDataLinkEnvironment, DataLinkEnvironment(), dataFolder),
        ORVA_HOOK(CDataLinkEnvironment, DataLinkEnvironment(), programFolder),
        ORVA_HOOK(CHyperlinkEnvironment, HyperlinkEnvironment(), dataFolder),
        ORVA_HOOK(CHyperlinkEnvironment, HyperlinkEnvironment(), isImageExtension),
        ORVA_HOOK(CHyperlinkEnvironment, HyperlinkEnvironment(), showImage),
        ORVA_HOOK(CHyperlinkEnvironment, HyperlinkEnvironment(), openWithShell),
        ORVA_HOOK_OWN(CHyperlinkEnvironment, HyperlinkEnvironment(), runProgram,
                      "the attributes start the program with the link and wait for it"),
        ORVA_HOOK(CProjectFeatureCodesApp, ProjectFeatureCodesApp(), updateProjectHeader),
        ORVA_HOOK(CProjectFeatureCodesApp, ProjectFeatureCodesApp(), setIdleAllowed),
        ORVA_HOOK_OWN(CFeatureCodesDialogs, FeatureCodesDialogs(), editAttribute,
                      "the Edit Attribute dialog"),
        ORVA_HOOK_OWN(CFeatureCodesDialogs, FeatureCodesDialogs(), addAttribute, "the Add Attribute wizard"),
        ORVA_HOOK_OWN(CFeatureCodesDialogs, FeatureCodesDialogs(), menuItemName, "the menu item name dialog"),
        ORVA_HOOK(CSerialInputEnvironment, SerialInputEnvironment(), gpsPort),
        ORVA_HOOK(CSerialInputEnvironment, SerialInputEnvironment(), noGps),
        ORVA_HOOK(CSerialInputEnvironment, SerialInputEnvironment(), showMessageDontAsk),
        ORVA_HOOK(CSerialInputEnvironment, SerialInputEnvironment(), notifyWindow),
        ORVA_HOOK(CSerialInputEnvironment, SerialInputEnvironment(), traceFolder),
        ORVA_HOOK(CAttributeFormContext, AttributeFormContext(), document),
        ORVA_HOOK(CAttributeFormContext, AttributeFormContext(), getOptions),
        ORVA_HOOK(CAttributeFormContext, AttributeFormContext(), setOptions),
        ORVA_HOOK(CAttributeFormContext, AttributeFormContext(), lastGpsTime),
        ORVA_HOOK(CAttributeFormContext, AttributeFormContext(), nmeaStore),
        ORVA_HOOK(CAttributeFormContext, AttributeFormContext(), catalog),
        ORVA_HOOK(CFoundRecordEnvironment, FoundRecordEnvironment(), getFollowGps),
        ORVA_HOOK(CFoundRecordEnvironment, FoundRecordEnvironment(), setFollowGps),
        ORVA_HOOK(CFoundRecordEnvironment, FoundRecordEnvironment(), setForceFeatureLabels),
        ORVA_HOOK(CFoundRecordEnvironment, FoundRecordEnvironment(), loadRecord),
        ORVA_HOOK(CFoundRecordEnvironment, FoundRecordEnvironment(), layerName),
        ORVA_HOOK(CFoundRecordEnvironment, FoundRecordEnvironment(), getElement),
        ORVA_HOOK(CFoundRecordEnvironment, FoundRecordEnvironment(), setSelection),
        ORVA_HOOK(CFindServices, FindServices(), layers),
        ORVA_HOOK(CFindServices, FindServices(), showRecordInfo),
        ORVA_HOOK(CFindServices, FindServices(), goToFeature),
        ORVA_HOOK(CFindServices, FindServices(), goToRecord),
        ORVA_HOOK(CFindServices, FindServices(), getDockedAttr),
        ORVA_HOOK(CFindServices, FindServices(), setDockedAttr),
        ORVA_HOOK(CNavigationHooks, NavigationHooks(), getLogWith),
        ORVA_HOOK(CNavigationHooks, NavigationHooks(), setLogWith),
        ORVA_HOOK(CSettingsPageFactory, SettingsPageFactory(), createGeneralPage),
        ORVA_HOOK(CSettingsPageFactory, SettingsPageFactory(), createZonePage),
        ORVA_HOOK(CSettingsPageFactory, SettingsPageFactory(), notifyDocument),
        // The Feature Display dialog of the feature-code editor chooses through the Select Symbol
        // dialog (the program also hands it its symbol list, CFeatureDisplayDlg::s_pSymbolIcons).
        {"CFeatureDisplayDlg", "s_SelectSymbol",
         [] { return static_cast<bool>(CFeatureDisplayDlg::s_SelectSymbol); },
         [] { CFeatureDisplayDlg::s_SelectSymbol = nullptr; },
         []() -> const std::type_info* {
             // This entry is written out because the hook is a static member: the macro joins
             // object and member with a dot, and a class name can't stand before a dot. A change
             // to ORVA_HOOK_ENTRY or to the order of an entry's values has to be repeated here and
             // in the entry below. The test comes first because target_type() of an empty
             // std::function returns typeid(void), so an unset hook would otherwise seem to have a
             // target. The address stays good after the hook is cleared, since type_info objects
             // last for the whole program.
             return CFeatureDisplayDlg::s_SelectSymbol ? &CFeatureDisplayDlg::s_SelectSymbol.target_type()
                                                       : nullptr;
         },
         std::string(), std::string()},
        // The coordinate system reads the zone choice of the application object through this.
        {"CProgramCoordSysServices", "ZoneSettingsProvider",
         [] { return static_cast<bool>(CProgramCoordSysServices::ZoneSettingsProvider()); },
         [] { CProgramCoordSysServices::ZoneSettingsProvider() = nullptr; },
         []() -> const std::type_info*
         {
             // Here the hook is reached through a static function, so each of the three lambdas
             // calls ZoneSettingsProvider() afresh and nothing is kept between calls. The clear
             // function depends on that call returning a reference: if it returned a copy,
             // assigning nullptr would still compile, but would empty the copy and leave the real
             // hook set. The name in the entry is written without parentheses, so it reads like
             // the member names that the macros produce.
             return CProgramCoordSysServices::ZoneSettingsProvider()
                        ? &CProgramCoordSysServices::ZoneSettingsProvider().target_type()
                        : nullptr;
         },
         std::string(), std::string()},
    };
    // The reference stays valid until static objects are destroyed at exit, so callers can keep it
    // and need not copy the list. The const protects the list but not the hooks: calling an
    // entry's clear function through this reference empties the live hook for the whole program.
    // The entry does not save the old target and is given no function to set one, so a caller that
    // clears a hook and needs it later has to keep the target itself and put it back through the
    // owning structure.
    return census;
}

// Leads from an owner name in the census to a header path; an entry of CFindServices, for example,
// leads to logging/CFindDlg.h. The two lists are tied only by spelling, and neither the compiler
// nor this code compares them, so renaming an owner means changing its census entries and its row
// here. A lookup has to use the names as they stand: ProjectServices has no leading C, while the
// other owners do.
const std::vector<CHookCensusSource>& ProgramHookCensusSources()
{
    // There is one row for an owner, not one for a hook, so the many CShellServices entries share
    // a single row. A path is not a unique key: CProjectFeatureCodesApp and CFeatureCodesDialogs
    // both name attributes/FeatureCodesApp.h, and a reader that goes through the rows meets that
    // header twice. The paths are spelled like the include lines at the top, but here they are
    // plain text that is neither opened nor checked. If a header moves, its include line stops the
    // build while the row still compiles with the old path, so change both.
    static const std::vector<CHookCensusSource> sources = {
        {"CShellServices", "shell/ShellServices.h"},
        {"CMapApp", "mapcontrol/MapApp.h"},
        {"CMapToolsHost", "maptools/MapToolsHost.h"},
        {"CProjectApp", "project/ProjectApp.h"},
        {"ProjectServices", "project/ProjectServices.h"},
        {"CDataLinkEnvironment", "attributes/DataLinks.h"},
        {"CHyperlinkEnvironment", "attributes/Hyperlinks.h"},
        {"CProjectFeatureCodesApp", "attributes/FeatureCodesApp.h"},
        {"CFeatureCodesDialogs", "attributes/FeatureCodesApp.h"},
        {"CSerialInputEnvironment", "attributes/SerialInput.h"},
        {"CAttributeFormContext", "attributes/AttributeForm.h"},
        {"CFoundRecordEnvironment", "attributes/FoundRecordDlg.h"},
        {"CFindServices", "logging/CFindDlg.h"},
        {"CNavigationHooks", "logging/NavigationEntry.h"},
        {"CSettingsPageFactory", "foundation/CSettingsDlg.h"},
        {"CFeatureDisplayDlg", "project/CFeatureDisplayDlg.h"},
    };
    // Shared and read-only like the census, and valid for as long. Neither function calls the
    // other, so they can be used in either order. The rows follow the order in which the owners
    // first appear in the census; nothing here relies on that, but keeping to it makes the two
    // lists easy to compare by eye.
    return sources;
}
