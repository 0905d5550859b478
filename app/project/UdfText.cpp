#include "project/UdfText.h"

#include <algorithm>
#include <new>

namespace UdfText::Detail
{
constinit thread_local KeptTexts t_texts{};

namespace
{
struct KeptTextsRelease
{
    ~KeptTextsRelease()
    {
        t_texts.closed = true;
        while (t_texts.count)
            std::destroy_at(t_texts.At(--t_texts.count));
        delete[] t_texts.slot;
        t_texts.slot = nullptr;
        t_texts.capacity = 0;
    }
};
thread_local KeptTextsRelease t_textsRelease;
} // namespace

bool GrowKeptTexts()
{
    if (t_texts.capacity >= kKeptTexts)
        return false;
    const unsigned capacity = t_texts.capacity == 0 ? 64u : std::min(kKeptTexts, t_texts.capacity * 2u);
    auto* slots = new (std::nothrow) KeptTextSlot[capacity];
    if (!slots)
        return false;
    for (unsigned i = 0; i < t_texts.count; ++i)
    {
        CString* old = t_texts.At(i);
        ::new (static_cast<void*>(slots[i].bytes)) CString(std::move(*old));
        std::destroy_at(old);
    }
    delete[] t_texts.slot;
    t_texts.slot = slots;
    t_texts.capacity = capacity;
    return true;
}

void RegisterRelease()
{
    (void)&t_textsRelease; // its first use in the thread arranges its destruction
    t_texts.registered = true;
}
} // namespace UdfText::Detail
