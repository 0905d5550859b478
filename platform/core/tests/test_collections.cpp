// Arrays, lists and maps: growth, insertion and removal, iteration order, typed pointer forms.
#include "core/Collections.h"

#include "core/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
template <class A> std::vector<int> Items(const A& a)
{
    std::vector<int> v;
    for (int i = 0; i < a.GetSize(); ++i)
        v.push_back(static_cast<int>(a[i]));
    return v;
}

template <class L> std::vector<int> ListItems(const L& l)
{
    std::vector<int> v;
    for (POSITION p = l.GetHeadPosition(); p;)
        v.push_back(static_cast<int>(l.GetNext(p)));
    return v;
}
} // namespace

TEST(CArrayTest, GrowthFollowsTheGrowByRule)
{
    // An explicit step: the allocation grows by that many elements at a time.
    CDWordArray a;
    a.SetSize(0, 10);
    a.Add(1);
    EXPECT_EQ(10, a.GetAllocSize());
    for (int i = 0; i < 10; ++i)
        a.Add(static_cast<DWORD>(i));
    EXPECT_EQ(11, a.GetSize());
    EXPECT_EQ(20, a.GetAllocSize());
    a.SetSize(45); // a jump beyond allocation + step takes exactly what is needed
    EXPECT_EQ(45, a.GetAllocSize());

    // The default step: the first allocation is what is needed, later ones add
    // max(4, min(1024, size / 8)).
    CUIntArray b;
    b.Add(1);
    EXPECT_EQ(1, b.GetAllocSize());
    b.Add(2);
    EXPECT_EQ(5, b.GetAllocSize());
    for (int i = 2; i < 6; ++i)
        b.Add(static_cast<UINT>(i));
    EXPECT_EQ(9, b.GetAllocSize());
    b.SetSize(80);
    EXPECT_EQ(80, b.GetAllocSize());
    b.Add(1);
    EXPECT_EQ(90, b.GetAllocSize()); // 80 / 8 = 10
    b.SetSize(16000);
    b.Add(1);
    EXPECT_EQ(16000 + 1024, b.GetAllocSize());

    b.SetSize(0);
    EXPECT_EQ(0, b.GetAllocSize());
    EXPECT_EQ(nullptr, b.GetData());
}

TEST(CArrayTest, NewElementsAreZeroAndShrinkKeepsTheRest)
{
    CArray<double, double> a;
    a.SetSize(3);
    a[0] = 1.5;
    a[2] = 7.0;
    a.SetSize(2);
    a.SetSize(4);
    EXPECT_EQ(1.5, a[0]);
    EXPECT_EQ(0.0, a[2]); // the old value is not resurrected
    EXPECT_EQ(0.0, a[3]);
    EXPECT_EQ(3, a.GetUpperBound());

    CPtrArray p;
    p.SetAtGrow(3, &a);
    EXPECT_EQ(4, p.GetSize());
    EXPECT_EQ(nullptr, p[0]);
    EXPECT_EQ(&a, p[3]);
}

TEST(CArrayTest, InsertRemoveAppendCopy)
{
    CArray<int, int> a;
    for (int v : {1, 2, 3})
        a.Add(v);
    a.InsertAt(1, 9, 2);
    EXPECT_EQ((std::vector<int>{1, 9, 9, 2, 3}), Items(a));
    a.InsertAt(7, 5); // beyond the end: the gap is filled with zeros
    EXPECT_EQ((std::vector<int>{1, 9, 9, 2, 3, 0, 0, 5}), Items(a));
    a.RemoveAt(1, 4);
    EXPECT_EQ((std::vector<int>{1, 0, 0, 5}), Items(a));
    a.RemoveAt(0);
    EXPECT_EQ((std::vector<int>{0, 0, 5}), Items(a));

    CArray<int, int> b;
    b.Add(7);
    EXPECT_EQ(1, b.Append(a));
    EXPECT_EQ((std::vector<int>{7, 0, 0, 5}), Items(b));
    EXPECT_EQ(4, b.Append(b)); // appending an array to itself doubles it
    EXPECT_EQ((std::vector<int>{7, 0, 0, 5, 7, 0, 0, 5}), Items(b));
    b.InsertAt(1, &a);
    EXPECT_EQ((std::vector<int>{7, 0, 0, 5, 0, 0, 5, 7, 0, 0, 5}), Items(b));
    a.Copy(b);
    EXPECT_EQ(Items(b), Items(a));
    // Adding an element of the array to the array itself while it grows.
    CStringArray s;
    s.Add(L"first");
    for (int i = 0; i < 20; ++i)
        s.Add(s[0]);
    EXPECT_EQ(21, s.GetSize());
    EXPECT_EQ(CString(L"first"), s[20]);
    s.RemoveAll();
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CArrayTest, BoolAndStringElements)
{
    // Elements are real objects: a bool array hands out references like any other.
    CArray<bool, bool> flags;
    flags.SetSize(3);
    flags[1] = true;
    bool& ref = flags.ElementAt(2);
    ref = true;
    EXPECT_FALSE(flags[0]);
    EXPECT_TRUE(flags.GetAt(1));
    EXPECT_TRUE(flags[2]);
    EXPECT_EQ(&flags[0] + 2, flags.GetData() + 2);

    CStringArray s;
    for (const wchar_t* t : {L"a", L"b", L"c", L"d"})
        s.Add(t);
    s.InsertAt(1, CString(L"x"), 2);
    s.RemoveAt(4);
    s.InsertAt(10, &s); // a copy of the array itself, after a gap of empty strings
    std::wstring joined;
    for (int i = 0; i < s.GetSize(); ++i)
        joined += std::wstring(s[i].GetString()) + L",";
    EXPECT_EQ(L"a,x,x,b,d,,,,,,a,x,x,b,d,", joined);
    s.FreeExtra();
    EXPECT_EQ(s.GetSize(), s.GetAllocSize());
}

TEST(CArrayDeathTest, IndexOutsideTheArrayStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CByteArray a;
    a.SetSize(2);
    EXPECT_DEATH(a[2] = 1, "index out of range");
    EXPECT_DEATH(a.RemoveAt(1, 2), "RemoveAt");
}

TEST(CListTest, InsertFindRemoveAndIterateBothWays)
{
    CList<int, int> l;
    l.AddTail(2);
    l.AddTail(3);
    POSITION head = l.AddHead(1);
    POSITION five = l.InsertAfter(l.GetTailPosition(), 5);
    l.InsertBefore(five, 4);
    l.InsertBefore(head, 0);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), ListItems(l));
    EXPECT_EQ(6, l.GetCount());

    std::vector<int> back;
    for (POSITION p = l.GetTailPosition(); p;)
        back.push_back(l.GetPrev(p));
    EXPECT_EQ((std::vector<int>{5, 4, 3, 2, 1, 0}), back);

    POSITION p3 = l.Find(3);
    ASSERT_NE(nullptr, p3);
    EXPECT_EQ(3, l.GetAt(p3));
    EXPECT_EQ(nullptr, l.Find(3, p3)); // search starts after the given position
    EXPECT_EQ(nullptr, l.Find(42));
    EXPECT_EQ(l.FindIndex(3), p3);
    EXPECT_EQ(nullptr, l.FindIndex(6));
    EXPECT_EQ(nullptr, l.FindIndex(-1));

    // Removing while walking: the position of the next element is taken first.
    for (POSITION p = l.GetHeadPosition(); p;)
    {
        POSITION cur = p;
        if (l.GetNext(p) % 2 == 0)
            l.RemoveAt(cur);
    }
    EXPECT_EQ((std::vector<int>{1, 3, 5}), ListItems(l));
    l.SetAt(l.GetHeadPosition(), 10);
    EXPECT_EQ(10, l.RemoveHead());
    EXPECT_EQ(5, l.RemoveTail());
    EXPECT_EQ(3, l.GetHead());
    EXPECT_EQ(3, l.GetTail());
    l.AddTail(&l); // a list appended to itself doubles once
    EXPECT_EQ((std::vector<int>{3, 3}), ListItems(l));
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(nullptr, l.GetHeadPosition());
}

TEST(CListTest, StringListAndTypedPointerList)
{
    CStringList names;
    names.AddTail(L"b");
    names.AddHead(CString("a"));
    EXPECT_NE(nullptr, names.Find(L"b"));
    EXPECT_EQ(nullptr, names.Find(L"B")); // case-sensitive

    struct Item
    {
        int v;
    };
    Item items[3] = {{1}, {2}, {3}};
    CTypedPtrList<CPtrList, Item*> list(10);
    for (Item& i : items)
        list.AddTail(&i);
    int sum = 0;
    for (POSITION p = list.GetHeadPosition(); p;)
        sum += list.GetNext(p)->v;
    EXPECT_EQ(6, sum);
    EXPECT_EQ(&items[0], list.RemoveHead());
    EXPECT_EQ(&items[2], list.GetTail());
}

// Node memory is kept by the thread that frees it: lists filled on one thread and emptied on
// another, and threads that end holding kept memory, must leave every list whole.
TEST(CListTest, NodesFreedOnOtherThreadsAndReusedKeepEveryElement)
{
    auto fill = [](CStringList& names, CPtrList& ptrs, int n, int base)
    {
        for (int i = 0; i < n; ++i)
        {
            CString s;
            s.Format(L"name %d", base + i);
            names.AddTail(s);
            ptrs.AddTail(reinterpret_cast<void*>(static_cast<std::uintptr_t>(base + i + 1)));
        }
    };
    auto check = [](const CStringList& names, const CPtrList& ptrs, int n, int base)
    {
        ASSERT_EQ(n, names.GetCount());
        ASSERT_EQ(n, ptrs.GetCount());
        POSITION a = names.GetHeadPosition(), b = ptrs.GetHeadPosition();
        for (int i = 0; i < n; ++i)
        {
            CString s;
            s.Format(L"name %d", base + i);
            ASSERT_EQ(s, names.GetNext(a));
            ASSERT_EQ(reinterpret_cast<void*>(static_cast<std::uintptr_t>(base + i + 1)), ptrs.GetNext(b));
        }
    };
    // Filled on a worker that then ends; emptied here.
    auto names = std::make_unique<CStringList>();
    auto ptrs = std::make_unique<CPtrList>();
    std::thread([&] { fill(*names, *ptrs, 5000, 0); }).join();
    check(*names, *ptrs, 5000, 0);
    names.reset();
    ptrs.reset();
    // Filled here from the memory just freed, half emptied and refilled, emptied on a worker
    // that fills and empties lists of its own before it ends.
    CStringList again;
    CPtrList againPtrs;
    fill(again, againPtrs, 5000, 100);
    for (int i = 0; i < 2500; ++i)
    {
        again.RemoveTail();
        againPtrs.RemoveTail();
    }
    fill(again, againPtrs, 2500, 2600);
    check(again, againPtrs, 5000, 100);
    std::thread(
        [&]
        {
            again.RemoveAll();
            againPtrs.RemoveAll();
            CStringList own;
            CPtrList ownPtrs;
            fill(own, ownPtrs, 3000, 7);
            check(own, ownPtrs, 3000, 7);
        })
        .join();
    EXPECT_TRUE(again.IsEmpty());
    CStringList last;
    CPtrList lastPtrs;
    fill(last, lastPtrs, 3000, 9);
    check(last, lastPtrs, 3000, 9);
}

// A first fill of a list takes its nodes from huge-page chunks rather than from the allocator one
// by one (under the address sanitizer, from the allocator, so that a use after free is caught),
// and other blocks of the nodes' size taken and written between the nodes never overlap them. A
// list made after one was emptied takes the nodes it gave back.
TEST(CListTest, NodesComeFromPoolChunksAndStayApartFromOtherBlocksOfTheirSize)
{
    std::thread(
        []
        {
            constexpr int kCount = 20000;
            std::set<const void*> freed;
            for (int pass = 0; pass < 2; ++pass)
            {
                SCOPED_TRACE(pass);
                CList<std::uintptr_t, std::uintptr_t> list;
                std::vector<std::uintptr_t*> blocks;
                std::set<const void*> seen;
                bool allPooled = true;
                for (int i = 0; i < kCount; ++i)
                {
                    const POSITION at = list.AddTail(static_cast<std::uintptr_t>(i) * 3u);
                    allPooled = allPooled && BlockPool::FromPool(at);
                    ASSERT_TRUE(seen.insert(at).second);
                    if (pass > 0 && i == 0 && BlockPool::kKeepBlocks)
                    {
                        EXPECT_EQ(freed.count(at), 1u) << "the first node is one the last list gave back";
                    }
                    if (i % 4 == 0)
                    {
                        // Same size class as a node: three words.
                        auto* b = static_cast<std::uintptr_t*>(BlockPool::Take(3 * sizeof(std::uintptr_t)));
                        ASSERT_TRUE(seen.insert(b).second) << "a block handed out twice";
                        b[0] = b[1] = b[2] = ~std::uintptr_t(0);
                        blocks.push_back(b);
                    }
                }
                EXPECT_EQ(allPooled, BlockPool::kKeepBlocks);
                std::uintptr_t expected = 0;
                for (POSITION p = list.GetHeadPosition(); p; expected += 3)
                    ASSERT_EQ(list.GetNext(p), expected);
                for (std::uintptr_t* b : blocks)
                    BlockPool::Give(b, 3 * sizeof(std::uintptr_t));
                for (POSITION p = list.GetHeadPosition(); p; list.GetNext(p))
                    freed.insert(p);
            }
        })
        .join();
}

TEST(CMapTest, IterationFollowsInsertionOrder)
{
    CMapStringToPtr map;
    std::vector<std::wstring> keys;
    int values[500];
    for (int i = 0; i < 500; ++i)
    {
        // Keys whose hashes are unrelated to their order, and enough of them to rehash many times.
        keys.push_back(std::to_wstring((i * 7919) % 1000) + L"k");
        map.SetAt(keys.back().c_str(), &values[i]);
    }
    EXPECT_EQ(500, map.GetCount());
    map.SetAt(keys[10].c_str(), &values[0]); // an existing key keeps its place
    map.RemoveKey(keys[0].c_str());
    map.SetAt(keys[0].c_str(), &values[0]); // a removed key comes back at the end

    std::vector<std::wstring> order;
    POSITION pos = map.GetStartPosition();
    while (pos)
    {
        CString key;
        void* value;
        map.GetNextAssoc(pos, key, value);
        order.push_back(key.GetString());
    }
    std::vector<std::wstring> expected(keys.begin() + 1, keys.end());
    expected.push_back(keys[0]);
    EXPECT_EQ(expected, order);

    void* v = nullptr;
    ASSERT_TRUE(map.Lookup(keys[10].c_str(), v));
    EXPECT_EQ(&values[0], v);
    EXPECT_FALSE(map.Lookup(L"absent", v));
}

TEST(CMapTest, LookupSetRemoveAndKeyCase)
{
    CMapStringToString m;
    m[L"Name"] = L"one";
    m.SetAt(L"name", L"two"); // string keys are case-sensitive
    EXPECT_EQ(2, m.GetCount());
    CString v;
    ASSERT_TRUE(m.Lookup(L"Name", v));
    EXPECT_EQ(CString(L"one"), v);
    EXPECT_TRUE(m[L"new"].IsEmpty()); // operator[] inserts an empty value
    EXPECT_EQ(3, m.GetCount());
    EXPECT_TRUE(m.RemoveKey(L"name"));
    EXPECT_FALSE(m.RemoveKey(L"name"));
    EXPECT_FALSE(m.Lookup(L"name", v));
    m.RemoveAll();
    EXPECT_EQ(nullptr, m.GetStartPosition());
    m.InitHashTable(101);
    EXPECT_EQ(101u, m.GetHashTableSize());

    CMapWordToPtr w;
    int x = 0;
    w[7] = &x;
    w[0xFFFF] = nullptr;
    void* p = nullptr;
    EXPECT_TRUE(w.Lookup(7, p));
    EXPECT_EQ(&x, p);
    EXPECT_TRUE(w.Lookup(0xFFFF, p));
    EXPECT_EQ(nullptr, p);

    CMap<int, int, double, double> d;
    d[-1] = 2.5;
    d[-1] += 1.0;
    EXPECT_EQ(3.5, d[-1]);
    EXPECT_EQ(1, d.GetCount());
}

TEST(CMapTest, TypedPointerMapAndArray)
{
    struct Def
    {
        int kind;
    };
    Def point{1}, line{2};
    CTypedPtrMap<CMapStringToPtr, CString, Def*> types;
    types.SetAt(L"POINT", &point);
    types[L"LINE"] = &line;
    Def* found = nullptr;
    ASSERT_TRUE(types.Lookup(L"LINE", found));
    EXPECT_EQ(2, found->kind);
    std::wstring order;
    for (POSITION p = types.GetStartPosition(); p;)
    {
        CString key;
        Def* def;
        types.GetNextAssoc(p, key, def);
        order += std::wstring(key.GetString()) + std::to_wstring(def->kind);
    }
    EXPECT_EQ(L"POINT1LINE2", order);

    CTypedPtrArray<CPtrArray, Def*> arr;
    arr.SetSize(0, 10);
    arr.Add(&point);
    arr.Add(&line);
    arr[0] = &line;
    EXPECT_EQ(2, arr.GetAt(0)->kind);
    EXPECT_EQ(2, arr[1]->kind);
}
