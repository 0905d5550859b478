// Run-time class information, dynamic creation and the exception classes.
#include "core/CObject.h"

#include <gtest/gtest.h>

// Classes of this test (outside an anonymous namespace: their run-time class members are used
// through the base class only).
class CShape : public CObject
{
    DECLARE_DYNAMIC(CShape)
};
class CCircle : public CShape
{
    DECLARE_DYNCREATE(CCircle)
public:
    int radius = 5;
};
class CSquare : public CShape
{
    DECLARE_DYNAMIC(CSquare)
};

IMPLEMENT_DYNAMIC(CShape, CObject)
IMPLEMENT_DYNCREATE(CCircle, CShape)
IMPLEMENT_DYNAMIC(CSquare, CShape)

TEST(CObjectTest, RuntimeClassesAndKindOf)
{
    CCircle circle;
    const CObject& obj = circle;
    EXPECT_EQ(RUNTIME_CLASS(CCircle), obj.GetRuntimeClass());
    EXPECT_STREQ("CCircle", obj.GetRuntimeClass()->m_lpszClassName);
    EXPECT_TRUE(obj.IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(obj.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(obj.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(obj.IsKindOf(RUNTIME_CLASS(CSquare)));
    EXPECT_FALSE(obj.IsKindOf(nullptr));
    EXPECT_EQ(RUNTIME_CLASS(CObject), RUNTIME_CLASS(CShape)->m_pBaseClass);

    CObject* made = RUNTIME_CLASS(CCircle)->CreateObject();
    ASSERT_NE(nullptr, made);
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_EQ(5, static_cast<CCircle*>(made)->radius);
    delete made;
    EXPECT_EQ(nullptr, RUNTIME_CLASS(CSquare)->CreateObject()); // not dynamically creatable
}

TEST(CObjectTest, ExceptionsThrownAsPointers)
{
    wchar_t text[64];
    try
    {
        AfxThrowMemoryException();
    }
    catch (CException* e)
    {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CMemoryException)));
        EXPECT_TRUE(e->GetErrorMessage(text, 64));
        EXPECT_STREQ(L"Out of memory.", text);
        wchar_t tiny[4];
        e->GetErrorMessage(tiny, 4); // cut to the buffer and terminated
        EXPECT_STREQ(L"Out", tiny);
        e->Delete(); // LeakSanitizer checks that the exception is freed
    }
    try
    {
        AfxThrowUserException();
    }
    catch (CException* e)
    {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CUserException)));
        EXPECT_FALSE(e->GetErrorMessage(text, 64));
        EXPECT_STREQ(L"", text);
        e->Delete();
    }
    // An exception made without auto-delete is left alone by Delete.
    CException onStack(FALSE);
    onStack.Delete();
    EXPECT_TRUE(onStack.IsKindOf(RUNTIME_CLASS(CException)));
}
