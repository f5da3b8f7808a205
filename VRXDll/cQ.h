// cQ: the one container of the system library. A doubly linked list that is a queue
// (append at the tail, take from the head) and a searchable list at once, optionally
// guarded by an internal re-entrant lock and optionally bounded (appending to a full
// queue drops the oldest element). Subclasses specialise it by overriding how elements
// sort, match a key, are visited, made, copied and deleted.
//
// Element size: 0 makes the queue hold the pointers it is given (references, the caller
// keeps ownership); any other size makes it hold its own heap copy of that many bytes
// per element and delete the copy on removal. Queues of pointers (element size 4 where
// callers were written for 32-bit pointers) use kPointerElementSize (sizeof(void*)), so each node owns one pointer-sized
// cell and taking the element out copies the pointer to the caller, who then owns the
// object it points to.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/Sync.h"

// A queue element cell that holds one pointer.
inline constexpr uint32_t kPointerElementSize = sizeof(void*);

// Passed by pointer to the constructor and to Configure.
struct cQConfig {
    uint32_t elementSize = 0;  // 0: references; otherwise bytes copied per element
    uint32_t maximumCount = 0; // 0: unbounded
    uint32_t reserved = 0;     // kept, never read
    uint32_t useLock = 0;      // nonzero: an internal critical section guards the queue
};
static_assert(sizeof(cQConfig) == 16);

// Criteria objects passed in place of the queue's own operations. Each carries its own
// fields (the key values it compares against, an out-field for what it found).
class cQKeyCriteria {
public:
    virtual ~cQKeyCriteria() = default;
    // 1 when the element matches the key (any other value is no match).
    virtual int32_t Test(const void* key, void* element) = 0;
};

class cQVisitor {
public:
    virtual ~cQVisitor() = default;
    // 0 stops the walk.
    virtual int32_t Test(void* element, int32_t index, uint32_t mark, void* argument) = 0;
};

class cQSorter {
public:
    virtual ~cQSorter() = default;
    virtual int32_t Test(const void* a, const void* b, void* argument) = 0;
};

class cQ {
public:
    // Iterate orders.
    enum : int32_t { HeadToTail = 0, TailToHead = 1, SortedAscending = 2, SortedDescending = 3 };

    explicit cQ(const cQConfig* config = nullptr);
    // Takes the lock, deletes every element and node, then deletes the lock. By the time
    // a base destructor runs, a subclass's overrides are gone: a subclass whose
    // DeleteElement does more than free the copy empties the queue in its own destructor
    // (RemoveAll).
    virtual ~cQ();

    cQ(const cQ&) = delete;
    cQ& operator=(const cQ&) = delete;

    // Copies the four words; creates or deletes the internal lock to follow use-lock.
    // Null changes nothing. Not guarded: call it while no other thread uses the queue.
    void Configure(const cQConfig* config);

    void RemoveAll();
    void Lock();
    void Unlock();
    int32_t Count();

    // 1 when appended, 0 when no node could be allocated. The hint is a short tag text
    // handed to MakeElement.
    int32_t Append(const void* element, const char* hint = nullptr);
    // 1 when an element matched (criteria, else Compare) and was removed and deleted.
    int32_t RemoveByKey(const void* key, cQKeyCriteria* criteria = nullptr);
    // 1 when found; out (when given) receives ElementSize bytes of the element. A null
    // key is a caller error: reported as the assertion "criteria", result 0.
    int32_t Find(const void* key, void* out = nullptr, cQKeyCriteria* criteria = nullptr);
    // Takes out the head (null key) or the first element Compare matches; out (when
    // given) receives ElementSize bytes first. 1 when an element was taken out.
    int32_t Pop(const void* key = nullptr, void* out = nullptr);
    // Walks the elements in the given order (see the enum) under the lock. Visitors may
    // call other operations of this queue from the same thread; removing any element but
    // the one being visited ends in a dangling walk.
    void Iterate(int32_t order, void* argument = nullptr, cQVisitor* visitor = nullptr,
                 void* sortArgument = nullptr, cQSorter* sorter = nullptr);

    // The configuration as kept (read without the lock).
    uint32_t ConfiguredElementSize() const { return m_elementSize; }
    uint32_t MaximumCount() const { return m_maximumCount; }
    bool HasLock() const { return m_lockPresent; }

    // Virtual operations; the defaults are those of the plain queue.
    virtual int32_t Order(const void* a, const void* b, void* argument);
    virtual int32_t Compare(const void* key, const void* element);
    virtual int32_t Visit(void* element, int32_t index, uint32_t mark, void* argument);
    virtual uint32_t ElementSize(const void* element);
    virtual void ReservedHook(void* first, void* second);
    virtual void* MakeElement(const void* source, const char* hint);
    virtual void DeleteElement(void* element);
    virtual void CopyElement(void* destination, const void* source, uint32_t byteCount);

private:
    struct Node {
        Node* previous = nullptr;
        Node* next = nullptr;
        Node* sortLink = nullptr;
        uint32_t mark = 0;
        void* element = nullptr;
    };

    // Caller holds the lock.
    void Unlink(Node* node);
    void DeleteAllLocked();
    int32_t TestKey(const void* key, void* element, cQKeyCriteria* criteria);
    Node* BuildSortedChain(int32_t order, void* sortArgument, cQSorter* sorter);

    uint32_t m_elementSize = 0;
    uint32_t m_maximumCount = 0;
    uint32_t m_reserved = 0;
    uint32_t m_useLock = 0;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int32_t m_count = 0;
    int32_t m_markedCount = 0;
    std::unique_ptr<platform::CriticalSection> m_lock;
    bool m_lockPresent = false;
    // Set by construction and by every insertion or removal; kept for subclasses that
    // want to notice changes, nothing in the library reads it.
    int32_t m_changed = 1;
};
