// The read-only property panels that Edit Feature Codes shows beside its tree for the selected
// feature type, attribute or menu item: child dialogs whose fields are texts in static controls.
// Enter and Escape never close them.
#pragma once

#include "ui/Dialog.h"

#include "core/CString.h"

#include <vector>

class CFeatureType;
class CAttributeDef;
class CMenuItemNode;

class CAttrPropsPanel : public CDialog
{
public:
    explicit CAttrPropsPanel(UINT templateId) : CDialog(templateId, nullptr) {}
    BOOL CreatePanel(CWnd* parent) { return Create(m_nIDTemplate, parent); }
    void OnOK() override {}
    void OnCancel() override {}

protected:
    void SetField(int id, const CString& text);
    void SetNameAndType(const CString& name, UINT typeString);
};

class CFeaturePropsPanel : public CAttrPropsPanel
{
public:
    CFeaturePropsPanel();
    void Fill(const CFeatureType* type);
};

class CTextAttrPropsPanel : public CAttrPropsPanel
{
public:
    CTextAttrPropsPanel();
    void Fill(const CAttributeDef* def);
};

class CNumberAttrPropsPanel : public CAttrPropsPanel
{
public:
    CNumberAttrPropsPanel();
    void Fill(const CAttributeDef* def, const std::vector<CString>* units);
};

class CMenuAttrPropsPanel : public CAttrPropsPanel
{
public:
    CMenuAttrPropsPanel();
    void Fill(const CAttributeDef* def);
};

class CMenuItemPropsPanel : public CAttrPropsPanel
{
public:
    CMenuItemPropsPanel();
    void Fill(const CMenuItemNode* item, bool isDefault);
};

class CDateAttrPropsPanel : public CAttrPropsPanel
{
public:
    CDateAttrPropsPanel();
    void Fill(const CAttributeDef* def);
};
