// The class library's collections: arrays (CArray and its named forms), doubly linked lists
// (CList and its named forms) and hash maps (CMap and its named forms), with POSITION iteration.
//
// Arrays grow as the class library's do: SetSize(n, nGrowBy) sets the growth step. An empty
// allocation becomes max(needed, step); a full one grows to max(needed, allocated + step), where a
// step of 0 (the default) means max(4, min(1024, size / 8)) there. New elements are
// value-initialised (0 for numbers and pointers). SetSize(0) frees the allocation.
//
// Maps iterate in insertion order: GetStartPosition/GetNextAssoc visit the entries in the order
// their keys were first added; SetAt or operator[] on an existing key keeps its place, and a key
// removed and added again goes to the end. String-keyed maps compare keys case-sensitively.
//
// Running out of memory raises CMemoryException (a heap pointer, as the class library throws).
// Index and position errors (an index outside the array, a null POSITION where an element is
// needed) are programming errors: they stop the program with a message instead of touching memory
// that does not belong to the collection. The block-size arguments of lists and maps are
// accepted for compatibility; nodes are allocated one by one.
#pragma once

#include "core/CObject.h"
#include "core/CString.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

struct OrvaPosition_;
using POSITION = OrvaPosition_*;

// Stops the program after a collection misuse (see above).
[[noreturn]] void AfxCollectionFault(const char* what);

// Memory of list nodes. A program fills and empties lists of many thousand elements (a project's
// points, closed and the next one opened): a freed node's memory is kept by the thread for the
// next node of its size instead of going back to the allocator, up to a bound on the bytes kept.
// AfxListNodeAlloc throws std::bad_alloc when there is no memory.
void* AfxListNodeAlloc(std::size_t size);
void AfxListNodeFree(void* p, std::size_t size) noexcept;

// A new list or map node; running out of memory raises CMemoryException, as everywhere in the
// class library.
template <class N, class... Args> N* AfxNewNode(Args&&... args)
{
    try
    {
        return new N{std::forward<Args>(args)...};
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
}

// ---- arrays ------------------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject
{
public:
    CArray() = default;
    ~CArray() override { Free(); }

    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    BOOL IsEmpty() const { return m_nSize == 0; }
    int GetUpperBound() const { return m_nSize - 1; }

    // Sets the number of elements; nGrowBy >= 0 also sets the growth step (see the top).
    void SetSize(int nNewSize, int nGrowBy = -1)
    {
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        if (nNewSize < 0)
            AfxCollectionFault("CArray::SetSize with a negative size");
        if (nNewSize == 0)
        {
            Free();
            return;
        }
        Grow(nNewSize);
        for (int i = m_nSize; i < nNewSize; ++i)
            new (m_pData + i) TYPE();
        for (int i = nNewSize; i < m_nSize; ++i)
            m_pData[i].~TYPE();
        m_nSize = nNewSize;
    }
    void FreeExtra()
    {
        if (m_nSize == 0)
            Free();
        else if (m_nSize != m_nMaxSize)
            Reallocate(m_nSize);
    }
    void RemoveAll() { SetSize(0); }
    // The number of elements the present allocation holds.
    int GetAllocSize() const { return m_nMaxSize; }

    const TYPE& GetAt(int nIndex) const { return m_pData[Check(nIndex)]; }
    TYPE& GetAt(int nIndex) { return m_pData[Check(nIndex)]; }
    void SetAt(int nIndex, ARG_TYPE newElement) { m_pData[Check(nIndex)] = newElement; }
    TYPE& ElementAt(int nIndex) { return m_pData[Check(nIndex)]; }
    const TYPE& ElementAt(int nIndex) const { return m_pData[Check(nIndex)]; }
    const TYPE& operator[](int nIndex) const { return m_pData[Check(nIndex)]; }
    TYPE& operator[](int nIndex) { return m_pData[Check(nIndex)]; }
    const TYPE* GetData() const { return m_pData; }
    TYPE* GetData() { return m_pData; }

    // Sets the element at nIndex, growing the array when nIndex is beyond its end.
    void SetAtGrow(int nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxCollectionFault("CArray::SetAtGrow with a negative index");
        TYPE copy(newElement); // newElement may refer into this array, which may move
        if (nIndex >= m_nSize)
            SetSize(nIndex + 1);
        m_pData[nIndex] = std::move(copy);
    }
    // Appends an element; returns its index.
    int Add(ARG_TYPE newElement)
    {
        int index = m_nSize;
        SetAtGrow(index, newElement);
        return index;
    }
    // Appends the elements of src (which may be this array); returns the index of the first one.
    int Append(const CArray& src)
    {
        int old = m_nSize;
        int count = src.m_nSize;
        if (count == 0)
            return old;
        SetSize(old + count);
        for (int i = 0; i < count; ++i)
            m_pData[old + i] = src.m_pData[i];
        return old;
    }
    void Copy(const CArray& src)
    {
        if (&src == this)
            return;
        SetSize(src.m_nSize);
        for (int i = 0; i < m_nSize; ++i)
            m_pData[i] = src.m_pData[i];
    }
    // Inserts nCount copies of newElement at nIndex; an index beyond the end grows the array first.
    void InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            AfxCollectionFault("CArray::InsertAt with a negative index or count");
        if (nCount == 0)
            return;
        TYPE copy(newElement);
        OpenGap(nIndex, nCount);
        for (int i = nIndex; i < nIndex + nCount; ++i)
            m_pData[i] = copy;
    }
    // Inserts the elements of another array (or of this one) at nStartIndex.
    void InsertAt(int nStartIndex, const CArray* pNewArray)
    {
        if (nStartIndex < 0)
            AfxCollectionFault("CArray::InsertAt with a negative index");
        if (pNewArray == nullptr || pNewArray->m_nSize == 0)
            return;
        CArray copy;
        copy.Copy(*pNewArray);
        OpenGap(nStartIndex, copy.m_nSize);
        for (int i = 0; i < copy.m_nSize; ++i)
            m_pData[nStartIndex + i] = std::move(copy.m_pData[i]);
    }
    void RemoveAt(int nIndex, int nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex > m_nSize - nCount)
            AfxCollectionFault("CArray::RemoveAt outside the array");
        std::move(m_pData + nIndex + nCount, m_pData + m_nSize, m_pData + nIndex);
        for (int i = m_nSize - nCount; i < m_nSize; ++i)
            m_pData[i].~TYPE();
        m_nSize -= nCount;
    }

private:
    int Check(int nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nSize)
            AfxCollectionFault("array index out of range");
        return nIndex;
    }
    // Makes room for `needed` elements with the class library's growth rule.
    void Grow(int needed)
    {
        if (needed <= m_nMaxSize)
            return;
        int newMax;
        if (m_pData == nullptr)
            newMax = std::max(needed, m_nGrowBy); // the first allocation
        else
        {
            int grow = m_nGrowBy > 0 ? m_nGrowBy : std::clamp(m_nSize / 8, 4, 1024);
            newMax = needed > m_nMaxSize + grow ? needed : m_nMaxSize + grow;
        }
        Reallocate(newMax);
    }
    void Reallocate(int newMax)
    {
        TYPE* data = nullptr;
        try
        {
            data = std::allocator<TYPE>().allocate(static_cast<size_t>(newMax));
        }
        catch (const std::bad_alloc&)
        {
            AfxThrowMemoryException();
        }
        for (int i = 0; i < m_nSize; ++i)
        {
            new (data + i) TYPE(std::move(m_pData[i]));
            m_pData[i].~TYPE();
        }
        if (m_pData)
            std::allocator<TYPE>().deallocate(m_pData, static_cast<size_t>(m_nMaxSize));
        m_pData = data;
        m_nMaxSize = newMax;
    }
    void Free()
    {
        for (int i = 0; i < m_nSize; ++i)
            m_pData[i].~TYPE();
        if (m_pData)
            std::allocator<TYPE>().deallocate(m_pData, static_cast<size_t>(m_nMaxSize));
        m_pData = nullptr;
        m_nSize = m_nMaxSize = 0;
    }
    // Makes nCount default elements at nIndex, moving the elements from nIndex up; an index beyond
    // the end grows the array to nIndex + nCount.
    void OpenGap(int nIndex, int nCount)
    {
        if (nIndex >= m_nSize)
        {
            SetSize(nIndex + nCount);
            return;
        }
        int old = m_nSize;
        SetSize(old + nCount);
        std::move_backward(m_pData + nIndex, m_pData + old, m_pData + old + nCount);
        for (int i = nIndex; i < nIndex + nCount; ++i)
            m_pData[i] = TYPE();
    }

    TYPE* m_pData = nullptr;
    int m_nSize = 0;
    int m_nMaxSize = 0;
    int m_nGrowBy = 0;
};

class CPtrArray : public CArray<void*, void*>
{
};
class CObArray : public CArray<CObject*, CObject*>
{
};
class CDWordArray : public CArray<DWORD, DWORD>
{
};
class CWordArray : public CArray<WORD, WORD>
{
};
class CByteArray : public CArray<BYTE, BYTE>
{
};
class CUIntArray : public CArray<UINT, UINT>
{
};
class CStringArray : public CArray<CString, const CString&>
{
};

// An array of TYPE pointers over CPtrArray or CObArray.
template <class BASE_CLASS, class TYPE> class CTypedPtrArray : public BASE_CLASS
{
public:
    TYPE GetAt(int nIndex) const { return static_cast<TYPE>(BASE_CLASS::GetAt(nIndex)); }
    TYPE& ElementAt(int nIndex) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(nIndex)); }
    void SetAt(int nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(int nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    int Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    int Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
    void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
    void InsertAt(int nIndex, TYPE newElement, int nCount = 1)
    {
        BASE_CLASS::InsertAt(nIndex, newElement, nCount);
    }
    void InsertAt(int nStartIndex, CTypedPtrArray* pNewArray)
    {
        BASE_CLASS::InsertAt(nStartIndex, pNewArray);
    }
    TYPE* GetData() { return reinterpret_cast<TYPE*>(BASE_CLASS::GetData()); }
    TYPE operator[](int nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](int nIndex) { return ElementAt(nIndex); }
};

// ---- lists -------------------------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject
{
    struct Node
    {
        Node* pNext;
        Node* pPrev;
        TYPE data;

        static void* operator new(std::size_t size) { return AfxListNodeAlloc(size); }
        static void operator delete(void* p, std::size_t size) noexcept { AfxListNodeFree(p, size); }
    };
    static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "list node memory has the default alignment");

public:
    explicit CList(int nBlockSize = 10) { (void)nBlockSize; }
    ~CList() override { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return Need(m_pHead)->data; }
    const TYPE& GetHead() const { return Need(m_pHead)->data; }
    TYPE& GetTail() { return Need(m_pTail)->data; }
    const TYPE& GetTail() const { return Need(m_pTail)->data; }

    TYPE RemoveHead()
    {
        Node* n = Need(m_pHead);
        TYPE value(std::move(n->data));
        Unlink(n);
        return value;
    }
    TYPE RemoveTail()
    {
        Node* n = Need(m_pTail);
        TYPE value(std::move(n->data));
        Unlink(n);
        return value;
    }
    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(nullptr, newElement, true); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(nullptr, newElement, true); }
    // Adds copies of every element of another list (or of this one) at the head / tail.
    void AddHead(const CList* pNewList)
    {
        if (pNewList == nullptr)
            return;
        std::vector<TYPE> copy;
        for (Node* n = pNewList->m_pHead; n; n = n->pNext)
            copy.push_back(n->data);
        for (auto it = copy.rbegin(); it != copy.rend(); ++it)
            AddHead(*it);
    }
    void AddTail(const CList* pNewList)
    {
        if (pNewList == nullptr)
            return;
        std::vector<TYPE> copy;
        for (Node* n = pNewList->m_pHead; n; n = n->pNext)
            copy.push_back(n->data);
        for (const TYPE& v : copy)
            AddTail(v);
    }
    void RemoveAll()
    {
        Node* n = m_pHead;
        while (n)
        {
            Node* next = n->pNext;
            delete n;
            n = next;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return ToPos(m_pHead); }
    POSITION GetTailPosition() const { return ToPos(m_pTail); }
    // The element at rPosition; rPosition moves to the next (previous) one, null after the last.
    TYPE& GetNext(POSITION& rPosition)
    {
        Node* n = Need(FromPos(rPosition));
        rPosition = ToPos(n->pNext);
        return n->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        Node* n = Need(FromPos(rPosition));
        rPosition = ToPos(n->pNext);
        return n->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        Node* n = Need(FromPos(rPosition));
        rPosition = ToPos(n->pPrev);
        return n->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        Node* n = Need(FromPos(rPosition));
        rPosition = ToPos(n->pPrev);
        return n->data;
    }
    TYPE& GetAt(POSITION position) { return Need(FromPos(position))->data; }
    const TYPE& GetAt(POSITION position) const { return Need(FromPos(position))->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Need(FromPos(pos))->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Need(FromPos(position))); }
    // Inserts before / after the element at position (a null position means the head / tail).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        return InsertBefore(position, newElement, position == nullptr);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        return InsertAfter(position, newElement, position == nullptr);
    }

    // The position of the first element equal to searchValue after startAfter (from the head when
    // null); null when there is none.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        Node* n = startAfter ? FromPos(startAfter)->pNext : m_pHead;
        for (; n; n = n->pNext)
            if (n->data == searchValue)
                return ToPos(n);
        return nullptr;
    }
    // The position of the element at a zero-based index; null when out of range.
    POSITION FindIndex(int nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        Node* n = m_pHead;
        while (nIndex-- > 0)
            n = n->pNext;
        return ToPos(n);
    }

private:
    static POSITION ToPos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* FromPos(POSITION p) { return reinterpret_cast<Node*>(p); }
    static Node* Need(Node* n)
    {
        if (n == nullptr)
            AfxCollectionFault("list element at a null position or in an empty list");
        return n;
    }
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement, bool atHead)
    {
        Node* at = atHead ? m_pHead : Need(FromPos(position));
        Node* n = AfxNewNode<Node>(at, at ? at->pPrev : nullptr, TYPE(newElement));
        if (at)
        {
            if (at->pPrev)
                at->pPrev->pNext = n;
            else
                m_pHead = n;
            at->pPrev = n;
        }
        else
            m_pHead = m_pTail = n;
        ++m_nCount;
        return ToPos(n);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement, bool atTail)
    {
        Node* at = atTail ? m_pTail : Need(FromPos(position));
        Node* n = AfxNewNode<Node>(at ? at->pNext : nullptr, at, TYPE(newElement));
        if (at)
        {
            if (at->pNext)
                at->pNext->pPrev = n;
            else
                m_pTail = n;
            at->pNext = n;
        }
        else
            m_pHead = m_pTail = n;
        ++m_nCount;
        return ToPos(n);
    }
    void Unlink(Node* n)
    {
        if (n->pPrev)
            n->pPrev->pNext = n->pNext;
        else
            m_pHead = n->pNext;
        if (n->pNext)
            n->pNext->pPrev = n->pPrev;
        else
            m_pTail = n->pPrev;
        delete n;
        --m_nCount;
    }

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    int m_nCount = 0;
};

class CPtrList : public CList<void*, void*>
{
public:
    explicit CPtrList(int nBlockSize = 10) : CList(nBlockSize) {}
};
class CObList : public CList<CObject*, CObject*>
{
public:
    explicit CObList(int nBlockSize = 10) : CList(nBlockSize) {}
};
class CStringList : public CList<CString, const CString&>
{
public:
    explicit CStringList(int nBlockSize = 10) : CList(nBlockSize) {}
};

// A list of TYPE pointers over CPtrList or CObList.
template <class BASE_CLASS, class TYPE> class CTypedPtrList : public BASE_CLASS
{
public:
    explicit CTypedPtrList(int nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
    TYPE& GetNext(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetNext(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetNext(rPosition)); }
    TYPE& GetPrev(POSITION& rPosition) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(rPosition)); }
    TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    POSITION InsertBefore(POSITION position, TYPE newElement)
    {
        return BASE_CLASS::InsertBefore(position, newElement);
    }
    POSITION InsertAfter(POSITION position, TYPE newElement)
    {
        return BASE_CLASS::InsertAfter(position, newElement);
    }
};

// ---- maps --------------------------------------------------------------------------------------

// Hash values of map keys. Keys that compare equal have equal hashes.
inline UINT HashKeyValue(unsigned long long key)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<UINT>(key);
}
template <class KEY> inline UINT HashKey(const KEY& key)
{
    if constexpr (std::is_pointer_v<KEY>)
        return HashKeyValue(reinterpret_cast<std::uintptr_t>(key));
    else
        return HashKeyValue(static_cast<unsigned long long>(key));
}
UINT HashKey(LPCTSTR key);
inline UINT HashKey(const CString& key)
{
    return HashKey(key.GetString());
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject
{
    struct Node
    {
        Node* pNext; // insertion order
        Node* pPrev;
        Node* pChain; // same bucket
        UINT nHash;
        KEY key;
        VALUE value;
    };

public:
    using KeyType = KEY;
    using ValueType = VALUE;

    explicit CMap(int nBlockSize = 10) { (void)nBlockSize; }
    ~CMap() override { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    int GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        Node* n = Find(key, HashKey(key));
        if (n == nullptr)
            return FALSE;
        rValue = n->value;
        return TRUE;
    }
    // The value of key, inserting a value-initialised one when the key is new.
    VALUE& operator[](ARG_KEY key)
    {
        UINT h = HashKey(key);
        Node* n = Find(key, h);
        if (n == nullptr)
            n = Insert(key, h);
        return n->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        UINT h = HashKey(key);
        if (m_buckets.empty())
            return FALSE;
        Node** link = &m_buckets[h % m_buckets.size()];
        for (Node* n = *link; n; link = &n->pChain, n = n->pChain)
            if (n->nHash == h && n->key == key)
            {
                *link = n->pChain;
                if (n->pPrev)
                    n->pPrev->pNext = n->pNext;
                else
                    m_pHead = n->pNext;
                if (n->pNext)
                    n->pNext->pPrev = n->pPrev;
                else
                    m_pTail = n->pPrev;
                delete n;
                --m_nCount;
                return TRUE;
            }
        return FALSE;
    }
    void RemoveAll()
    {
        Node* n = m_pHead;
        while (n)
        {
            Node* next = n->pNext;
            delete n;
            n = next;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
        m_buckets.clear();
    }

    // Iteration in insertion order; the position is null when the map is empty / after the last.
    POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(m_pHead); }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        Node* n = reinterpret_cast<Node*>(rNextPosition);
        if (n == nullptr)
            AfxCollectionFault("CMap::GetNextAssoc at a null position");
        rKey = n->key;
        rValue = n->value;
        rNextPosition = reinterpret_cast<POSITION>(n->pNext);
    }

    // Sizes the hash table for about nHashSize entries (the map also grows it by itself).
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE)
    {
        (void)bAllocNow;
        Rehash(std::max<size_t>(nHashSize, 17));
    }
    UINT GetHashTableSize() const { return static_cast<UINT>(m_buckets.size()); }

private:
    Node* Find(ARG_KEY key, UINT h) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (Node* n = m_buckets[h % m_buckets.size()]; n; n = n->pChain)
            if (n->nHash == h && n->key == key)
                return n;
        return nullptr;
    }
    Node* Insert(ARG_KEY key, UINT h)
    {
        if (static_cast<size_t>(m_nCount) + 1 > m_buckets.size())
            Rehash(std::max<size_t>(17, m_buckets.size() * 2 + 1));
        Node* n = AfxNewNode<Node>(nullptr, m_pTail, nullptr, h, KEY(key), VALUE());
        if (m_pTail)
            m_pTail->pNext = n;
        else
            m_pHead = n;
        m_pTail = n;
        Node*& bucket = m_buckets[h % m_buckets.size()];
        n->pChain = bucket;
        bucket = n;
        ++m_nCount;
        return n;
    }
    void Rehash(size_t size)
    {
        if (size <= m_buckets.size())
            return;
        m_buckets.assign(size, nullptr);
        for (Node* n = m_pHead; n; n = n->pNext)
        {
            Node*& bucket = m_buckets[n->nHash % size];
            n->pChain = bucket;
            bucket = n;
        }
    }

    std::vector<Node*> m_buckets;
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    int m_nCount = 0;
};

#define ORVA_NAMED_MAP_(name, K, AK, V, AV)                                                                  \
    class name : public CMap<K, AK, V, AV>                                                                   \
    {                                                                                                        \
    public:                                                                                                  \
        explicit name(int nBlockSize = 10) : CMap(nBlockSize) {}                                             \
    };
ORVA_NAMED_MAP_(CMapStringToPtr, CString, LPCTSTR, void*, void*)
ORVA_NAMED_MAP_(CMapStringToOb, CString, LPCTSTR, CObject*, CObject*)
ORVA_NAMED_MAP_(CMapStringToString, CString, LPCTSTR, CString, LPCTSTR)
ORVA_NAMED_MAP_(CMapWordToPtr, WORD, WORD, void*, void*)
ORVA_NAMED_MAP_(CMapWordToOb, WORD, WORD, CObject*, CObject*)
ORVA_NAMED_MAP_(CMapPtrToPtr, void*, void*, void*, void*)
ORVA_NAMED_MAP_(CMapPtrToWord, void*, void*, WORD, WORD)
#undef ORVA_NAMED_MAP_

// A map with typed pointer values (and keys) over one of the named maps.
template <class BASE_CLASS, class KEY, class VALUE> class CTypedPtrMap : public BASE_CLASS
{
    using BaseKey = typename BASE_CLASS::KeyType;
    using BaseValue = typename BASE_CLASS::ValueType;

    template <class TO, class FROM> static TO Cast(const FROM& v)
    {
        if constexpr (std::is_pointer_v<TO> && std::is_pointer_v<FROM>)
            return static_cast<TO>(const_cast<std::remove_const_t<std::remove_pointer_t<FROM>>*>(v));
        else
            return TO(v);
    }

public:
    explicit CTypedPtrMap(int nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    BOOL Lookup(KEY key, VALUE& rValue) const
    {
        BaseValue value{};
        if (!BASE_CLASS::Lookup(key, value))
            return FALSE;
        rValue = Cast<VALUE>(value);
        return TRUE;
    }
    VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key)); }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        BaseKey key{};
        BaseValue value{};
        BASE_CLASS::GetNextAssoc(rPosition, key, value);
        rKey = Cast<KEY>(key);
        rValue = Cast<VALUE>(value);
    }
};
