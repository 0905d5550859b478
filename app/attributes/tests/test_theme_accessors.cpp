// The theme members that the feature-code file reader relies on: the value and feature kinds are
// stored as given, and a theme never read from or saved to a file has no name.
#include "basemapui/CTheme.h"

#include <gtest/gtest.h>

TEST(ThemeAccessors, KindsStoredUnchangedAndNameOfANewTheme)
{
    CTheme theme;
    EXPECT_TRUE(theme.GetName().IsEmpty());
    for (int kind : {0, 1, 2, 3, -7, 42})
    {
        theme.SetValueKind(kind);
        theme.SetFeatureKind(kind);
        EXPECT_EQ(theme.GetValueKind(), kind);
        EXPECT_EQ(theme.GetFeatureKind(), kind);
    }
    theme.SetName(L"\\fc\\roads.thm");
    CString name = theme.GetName();
    name.Empty(); // the caller's copy
    EXPECT_EQ(theme.GetName(), CString(L"\\fc\\roads.thm"));
}
