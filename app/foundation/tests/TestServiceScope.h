// Installs a component's services for the life of the object and puts back what was installed
// before (nothing, when nothing was).
#pragma once

template <class Services, Services& (*Installed)(), bool (*IsInstalled)(), void (*Install)(Services*)>
class TestServiceScope
{
public:
    explicit TestServiceScope(Services& services) : m_previous(IsInstalled() ? &Installed() : nullptr)
    {
        Install(&services);
    }
    ~TestServiceScope() { Install(m_previous); }
    TestServiceScope(const TestServiceScope&) = delete;
    TestServiceScope& operator=(const TestServiceScope&) = delete;

private:
    Services* m_previous;
};
