/*
 * Writes the properties of a feature type, attribute or menu item as texts into the controls of a
 * child dialog. Each Fill copies what it shows and keeps no pointer, so it has to be called again
 * when the selection or the definition changes. CreatePanel must come before Fill, because the
 * texts go straight to the controls through SetField.
 */
#include "attributes/CAttrPropsPanel.h"

#include "attributes/CAutoAttributeCatalog.h"
#include "foundation/FileHelpers.h"
#include "foundation/Formatting.h"
#include "project/CFeatureType.h"
#include "res/FeatureCodesRes.h"

namespace
{
CString Decimal(int value)
{
    CString s;
    s.Format(L"%d", value);
    return s;
}
} // namespace

void CAttrPropsPanel::SetField(int id, const CString& text)
{
    // An id with no control in this panel is passed over.
    if (CWnd* w = GetDlgItem(id))
        w->SetWindowText(text);
}

void CAttrPropsPanel::SetNameAndType(const CString& name, UINT typeString)
{
    SetField(IDC_PANEL_NAME, name);
    SetField(IDC_PANEL_TYPE, LoadResString(typeString));
}

CFeaturePropsPanel::CFeaturePropsPanel() : CAttrPropsPanel(IDD_PANEL_FEATURE) {}

void CFeaturePropsPanel::Fill(const CFeatureType* type)
{
    const int kind = type->m_nKind;
    SetField(IDC_PANEL_NAME, type->m_strName);
    // A kind other than 1, 2 or 3 writes an empty text, so the type of the feature shown before
    // does not stay in the panel.
    SetField(IDC_PANEL_TYPE, kind == 2   ? LoadResString(IDS_FC_LINE_FEATURE)
                             : kind == 3 ? LoadResString(IDS_FC_AREA_FEATURE)
                             : kind == 1 ? LoadResString(IDS_FC_POINT_FEATURE)
                                         : CString());
}

CTextAttrPropsPanel::CTextAttrPropsPanel() : CAttrPropsPanel(IDD_PANEL_TEXT_ATTR) {}

void CTextAttrPropsPanel::Fill(const CAttributeDef* def)
{
    SetNameAndType(def->m_strName, IDS_FC_TEXT_ATTRIBUTE);
    SetField(IDC_PANEL_MAX_LENGTH, Decimal(def->m_nMaxLength));
    SetField(IDC_PANEL_LINK, def->m_DataLink.GetDescription());
}

CNumberAttrPropsPanel::CNumberAttrPropsPanel() : CAttrPropsPanel(IDD_PANEL_NUMBER_ATTR) {}

void CNumberAttrPropsPanel::Fill(const CAttributeDef* def, const std::vector<CString>* units)
{
    SetNameAndType(def->m_strName, IDS_FC_NUMBER_ATTRIBUTE);
    const int decimals = static_cast<int>(def->m_nDecimals);
    SetField(IDC_PANEL_DECIMALS, Decimal(decimals));
    // The name decides, not a flag in the definition. Limits and default of an automatic attribute
    // become fixed texts, while increment, units and link below are still taken from the
    // definition.
    if (CAutoAttributeCatalog::IsAutomaticName(def->m_strName))
    {
        SetField(IDC_PANEL_MIN, LoadResString(IDS_FC_AUTO_MIN));
        SetField(IDC_PANEL_MAX, LoadResString(IDS_FC_AUTO_MAX));
        SetField(IDC_PANEL_DEFAULT, LoadResString(IDS_FC_AUTO_NA));
    }
    else
    {
        SetField(IDC_PANEL_MIN, FormatNumber(def->m_dMin, decimals, false));
        SetField(IDC_PANEL_MAX, FormatNumber(def->m_dMax, decimals, false));
        SetField(IDC_PANEL_DEFAULT, FormatNumber(def->m_dDefault, decimals, false));
    }
    SetField(IDC_PANEL_INCREMENT, FormatNumber(def->m_dIncrement, decimals, false));
    const int unit = def->m_nUnit;
    // With 3 units the positions 0 to 2 show a name; -1, 3 or a missing list show the text for
    // none, so a position outside the list is never used as an index.
    SetField(IDC_PANEL_UNITS, units && unit >= 0 && unit < static_cast<int>(units->size())
                                  ? (*units)[static_cast<size_t>(unit)]
                                  : LoadResString(IDS_FC_NONE));
    SetField(IDC_PANEL_LINK, def->m_DataLink.GetDescription());
}

CMenuAttrPropsPanel::CMenuAttrPropsPanel() : CAttrPropsPanel(IDD_PANEL_MENU_ATTR) {}

void CMenuAttrPropsPanel::Fill(const CAttributeDef* def)
{
    SetNameAndType(def->m_strName, IDS_FC_MENU_ATTRIBUTE);
}

CMenuItemPropsPanel::CMenuItemPropsPanel() : CAttrPropsPanel(IDD_PANEL_MENU_ITEM) {}

void CMenuItemPropsPanel::Fill(const CMenuItemNode* item, bool isDefault)
{
    SetNameAndType(item->m_strName, IDS_FC_MENU_ITEM);
    // Whether the item is the default comes from the caller, not from the item.
    SetField(IDC_PANEL_DEFAULT_SEL, LoadResString(isDefault ? IDS_FC_YES : IDS_FC_NO));
}

CDateAttrPropsPanel::CDateAttrPropsPanel() : CAttrPropsPanel(IDD_PANEL_DATE_ATTR) {}

void CDateAttrPropsPanel::Fill(const CAttributeDef* def)
{
    SetNameAndType(def->m_strName, IDS_FC_DATE_ATTRIBUTE);
}
