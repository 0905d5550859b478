#include "project/UdfText.h"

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
    }
};
thread_local KeptTextsRelease t_textsRelease;
} // namespace

void RegisterRelease()
{
    (void)&t_textsRelease; // its first use in the thread arranges its destruction
    t_texts.registered = true;
}
} // namespace UdfText::Detail
