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
        for (KeptTextStack& stack : t_texts.stack)
        {
            while (stack.count)
                std::destroy_at(stack.At(--stack.count));
            delete[] stack.slot;
            stack.slot = nullptr;
            stack.capacity = 0;
        }
    }
};
thread_local KeptTextsRelease t_textsRelease;
} // namespace

bool GrowKeptTexts(unsigned cls)
{
    (void)&t_textsRelease; // its first use in the thread arranges its destruction
    KeptTextStack& stack = t_texts.stack[cls];
    if (t_texts.closed || stack.capacity >= MaxKept(cls))
        return false;
    const unsigned capacity = std::min(stack.capacity == 0 ? 64u : stack.capacity * 2u, MaxKept(cls));
    auto* slots = new (std::nothrow) KeptTextSlot[capacity];
    if (!slots)
        return false;
    for (unsigned i = 0; i < stack.count; ++i)
    {
        CString* old = stack.At(i);
        ::new (static_cast<void*>(slots[i].bytes)) CString(std::move(*old));
        std::destroy_at(old);
    }
    delete[] stack.slot;
    stack.slot = slots;
    stack.capacity = capacity;
    return true;
}
} // namespace UdfText::Detail
