// Small static controls for dialog templates: a bold label (sharing one process-wide normal and
// bold font), a frame, a centred icon, and captions that follow the display settings and relabel
// themselves on update hint 11 (coordinate system or units changed).
#pragma once

#include "foundation/CBroadcastListener.h"

#include "ui/Controls.h"
#include "ui/Gdi.h"

// The shared fonts of the bold labels (created by the first label attached).
CFont& SharedNormalFont();
CFont& SharedBoldFont();

class CBoldLabel : public CStatic
{
public:
    void PreSubclassWindow() override;
    void SetBold(bool bBold);
};

class CFrameStatic : public CStatic
{
protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CIconStatic : public CStatic
{
public:
    void SetIconSize(int width, int height)
    {
        m_nIconWidth = width;
        m_nIconHeight = height;
    }
    // Loads an icon of the program's resources.
    void SetIcon(UINT nIconId);
    // Shows an icon that the program drew itself (the caller keeps and destroys it).
    void SetIcon(HICON hIcon);
    HICON m_hIcon = nullptr;
    int m_nIconWidth = 16;
    int m_nIconHeight = 16;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// A static that shows the text of the current display setting.
class CSettingCaption : public CStatic, public CBroadcastListener
{
public:
    CSettingCaption() { m_pOwnerWnd = this; }
    void OnUpdate(UINT hint, LPARAM data) override;
    // The string id for the current setting, 0 to keep the text.
    virtual UINT CaptionId() const = 0;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CEastingCaption : public CSettingCaption
{
public:
    UINT CaptionId() const override;
};
class CNorthingCaption : public CSettingCaption
{
public:
    UINT CaptionId() const override;
};
class CDistanceUnitCaption : public CSettingCaption
{
public:
    UINT CaptionId() const override;
};
class CAngleUnitCaption : public CSettingCaption
{
public:
    UINT CaptionId() const override;
};
