#include "ui/DialogTemplate.h"

#include <map>
#include <memory>
#include <mutex>

namespace
{
struct TemplateRegistry
{
    std::mutex lock;
    std::map<UINT, std::unique_ptr<DialogTemplate>> templates;
};

TemplateRegistry& Registry()
{
    static TemplateRegistry registry;
    return registry;
}

int Scale(int units, int base, int divisor)
{
    // Rounded to the nearest pixel, halves away from zero.
    long long v = static_cast<long long>(units) * base;
    return static_cast<int>(v >= 0 ? (v + divisor / 2) / divisor : -((-v + divisor / 2) / divisor));
}
} // namespace

void RegisterDialogTemplate(UINT id, const DialogTemplate& dialog)
{
    auto& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.templates[id] = std::make_unique<DialogTemplate>(dialog);
}

bool UnregisterDialogTemplate(UINT id)
{
    auto& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.templates.erase(id) != 0;
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    auto& r = Registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.templates.find(id);
    return it == r.templates.end() ? nullptr : it->second.get();
}

SIZE DialogBaseUnits(int fontPointSize)
{
    if (fontPointSize <= 0)
        fontPointSize = 8;
    return SIZE{Scale(6, fontPointSize, 8), Scale(13, fontPointSize, 8)};
}

RECT DialogUnitsToPixels(const DialogTemplate& dialog, int x, int y, int cx, int cy)
{
    if (dialog.pixelUnits)
        return RECT{x, y, x + cx, y + cy};
    SIZE base = DialogBaseUnits(dialog.fontPointSize);
    int left = Scale(x, base.cx, 4);
    int top = Scale(y, base.cy, 8);
    int right = Scale(x + cx, base.cx, 4);
    int bottom = Scale(y + cy, base.cy, 8);
    return RECT{left, top, right, bottom};
}
