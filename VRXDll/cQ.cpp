/*
 * Implements the linked queue declared in cQ.h. Every public operation takes the optional internal
 * lock through QueueLock and works on the head, tail and count under it. Node links and counts
 * change only through Unlink and DeleteAllLocked. Elements are made, copied and deleted through
 * the virtual hooks, so a subclass's own versions run from each path. Removal paths unlink under
 * the lock and then drop it before deleting the element, so a slow DeleteElement does not hold up
 * other threads.
 */
#include "cQ.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "VRXAssert.h"

namespace {

// Holds the queue's internal lock (when it has one) for a scope.
class QueueLock {
public:
    explicit QueueLock(cQ& queue) : m_queue(queue) { m_queue.Lock(); }
    ~QueueLock() { release(); }
    void release()
    {
        // m_held makes release idempotent: a release inside the scope followed by the destructor
        // leaves the lock only once.
        if (m_held) {
            m_held = false;
            m_queue.Unlock();
        }
    }

private:
    cQ& m_queue;
    bool m_held = true;
};

}  // namespace

cQ::cQ(const cQConfig* config)
{
    // A null config keeps the defaults: element size 0 (the queue holds the caller's pointers),
    // unbounded, and no lock.
    if (config) {
        m_elementSize = config->elementSize;
        m_maximumCount = config->maximumCount;
        m_reserved = config->reserved;
        m_useLock = config->useLock;
        if (m_useLock != 0) {
            m_lock = std::make_unique<platform::CriticalSection>();
            m_lockPresent = true;
        }
    }
}

cQ::~cQ()
{
    // Lock and Unlock do nothing once m_lock is gone, so the lock is destroyed only after the list
    // has been emptied under it.
    Lock();
    DeleteAllLocked();
    Unlock();
    m_lock.reset();
    m_lockPresent = false;
}

void cQ::Configure(const cQConfig* config)
{
    if (!config)
        return;
    m_elementSize = config->elementSize;
    m_maximumCount = config->maximumCount;
    m_reserved = config->reserved;
    m_useLock = config->useLock;
    if (m_useLock != 0) {
        if (!m_lock)
            m_lock = std::make_unique<platform::CriticalSection>();
    } else {
        m_lock.reset();
    }
    // HasLock reads this flag, so it is kept in step with whether m_lock exists after each
    // reconfiguration.
    m_lockPresent = m_lock != nullptr;
}

void cQ::RemoveAll()
{
    QueueLock lock(*this);
    DeleteAllLocked();
}

void cQ::Lock()
{
    if (m_lock)
        m_lock->enter();
}

void cQ::Unlock()
{
    if (m_lock)
        m_lock->leave();
}

int32_t cQ::Count()
{
    QueueLock lock(*this);
    return m_count;
}

int32_t cQ::Append(const void* element, const char* hint)
{
    // Node and element are made before the lock is taken, so a slow copy does not hold
    // up other threads.
    Node* node = new (std::nothrow) Node;
    // A failed allocation returns before the lock is taken, leaving the queue unchanged.
    if (!node)
        return 0;
    node->element = MakeElement(element, hint);

    QueueLock lock(*this);
    // With maximumCount 3 and three elements, the head is unlinked and deleted before the new tail
    // is linked, so the count stays at 3. This deletion runs under the lock, unlike the other
    // removal paths.
    if (m_maximumCount != 0 && m_count >= static_cast<int32_t>(m_maximumCount) && m_head) {
        Node* oldest = m_head;
        Unlink(oldest);
        DeleteElement(oldest->element);
        delete oldest;
    }
    node->previous = m_tail;
    node->next = nullptr;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
    m_changed = 1;
    return 1;
}

int32_t cQ::RemoveByKey(const void* key, cQKeyCriteria* criteria)
{
    QueueLock lock(*this);
    if (m_count == 0)
        return 0;
    for (Node* node = m_head; node; node = node->next) {
        if (TestKey(key, node->element, criteria) == 1) {
            Unlink(node);
            // The node is already out of the list, so no other thread can reach it; only the
            // element's deletion runs unlocked.
            lock.release();
            DeleteElement(node->element);
            delete node;
            return 1;
        }
    }
    return 0;
}

int32_t cQ::Find(const void* key, void* out, cQKeyCriteria* criteria)
{
    // The null key is reported and refused before the lock is taken.
    if (!key) {
        VRX_ASSERT_FAILED("criteria", "cQ");
        return 0;
    }
    QueueLock lock(*this);
    if (m_count == 0)
        return 0;
    for (Node* node = m_head; node; node = node->next) {
        if (TestKey(key, node->element, criteria) == 1) {
            // A null element (a failed copy, or a null reference) has nothing to copy.
            if (out && node->element)
                CopyElement(out, node->element, ElementSize(node->element));
            return 1;
        }
    }
    return 0;
}

int32_t cQ::Pop(const void* key, void* out)
{
    QueueLock lock(*this);
    if (m_count == 0)
        return 0;
    Node* found = nullptr;
    if (!key) {
        // A null key takes the head, which is the oldest element. With the base Compare, which
        // always returns 0, a non-null key never matches.
        found = m_head;
    } else {
        for (Node* node = m_head; node; node = node->next) {
            if (Compare(key, node->element) == 1) {
                found = node;
                break;
            }
        }
    }
    if (!found)
        return 0;
    if (out && found->element)
        CopyElement(out, found->element, ElementSize(found->element));
    Unlink(found);
    lock.release();
    DeleteElement(found->element);
    delete found;
    return 1;
}

void cQ::Iterate(int32_t order, void* argument, cQVisitor* visitor, void* sortArgument,
                 cQSorter* sorter)
{
    QueueLock lock(*this);
    // Orders outside 0 to 3 visit nothing. The count check also guarantees a non-null head for
    // BuildSortedChain.
    if (m_count == 0 || order < HeadToTail || order > SortedDescending)
        return;

    auto visit = [&](Node* node, int32_t index) {
        return visitor ? visitor->Test(node->element, index, node->mark, argument)
                       : Visit(node->element, index, node->mark, argument);
    };

    int32_t index = 0;
    if (order == HeadToTail || order == TailToHead) {
        Node* node = order == HeadToTail ? m_head : m_tail;
        while (node) {
            // The neighbour is read first, so a visitor may remove the node it visits.
            Node* following = order == HeadToTail ? node->next : node->previous;
            if (visit(node, index) == 0)
                return;
            ++index;
            node = following;
        }
        return;
    }

    // The count is taken before the walk and bounds the number of visits made along the sort
    // links.
    const int32_t count = m_count;
    Node* node = BuildSortedChain(order, sortArgument, sorter);
    for (; index < count && node; ++index) {
        Node* following = node->sortLink;
        if (visit(node, index) == 0)
            return;
        node = following;
    }
}

cQ::Node* cQ::BuildSortedChain(int32_t order, void* sortArgument, cQSorter* sorter)
{
    // Insertion sort through the sort links: a node goes before the first chain node for
    // which the comparison is exactly 1 (order 2) or exactly -1 (order 3), so equal
    // results keep list order.
    const int32_t before = order == SortedAscending ? 1 : -1;
    // The head starts the chain, and each later node is inserted into it. For example, an
    // ascending sorter that returns 1 when a is smaller than b, given 3, 1 and 2, builds 1 before
    // 3 and then places 2 between them. The base Order always returns 0, so every node goes to the
    // end and the list order is kept.
    Node* start = m_head;
    start->sortLink = nullptr;
    for (Node* node = m_head->next; node; node = node->next) {
        Node* previous = nullptr;
        Node* chain = start;
        while (chain) {
            const int32_t result = sorter ? sorter->Test(node->element, chain->element, sortArgument)
                                          : Order(node->element, chain->element, sortArgument);
            // Only the exact value counts, so a sorter returning 2 or -2 never moves a node
            // forward.
            if (result == before)
                break;
            previous = chain;
            chain = chain->sortLink;
        }
        // The node is linked in front of the chain node where the walk stopped, or at the end when
        // the walk ran out. Without a predecessor, the node becomes the new start of the chain.
        node->sortLink = chain;
        if (previous)
            previous->sortLink = node;
        else
            start = node;
    }
    return start;
}

int32_t cQ::Order(const void*, const void*, void*)
{
    return 0;
}

int32_t cQ::Compare(const void*, const void*)
{
    return 0;
}

int32_t cQ::Visit(void*, int32_t, uint32_t, void*)
{
    return 0;
}

uint32_t cQ::ElementSize(const void*)
{
    return m_elementSize;
}

void cQ::ReservedHook(void*, void*) {}

void* cQ::MakeElement(const void* source, const char*)
{
    // With element size 0, the node keeps the caller's pointer itself and the caller keeps
    // ownership.
    if (m_elementSize == 0)
        return const_cast<void*>(source);
    // Nothing to copy from: the node keeps a null element.
    if (!source)
        return nullptr;
    const uint32_t size = ElementSize(source);
    // The size comes from the virtual ElementSize of the source, so a subclass can size each
    // element. A size of 0 still allocates one byte, so the copy is non-null.
    void* copy = std::malloc(size != 0 ? size : 1);
    if (!copy)
        return nullptr;
    CopyElement(copy, source, size);
    return copy;
}

void cQ::DeleteElement(void* element)
{
    // Reference queues (element size 0) never free, because the queue does not own those elements.
    if (element && m_elementSize != 0)
        std::free(element);
}

void cQ::CopyElement(void* destination, const void* source, uint32_t byteCount)
{
    if (byteCount != 0 && destination && source)
        std::memcpy(destination, source, byteCount);
}

void cQ::Unlink(Node* node)
{
    // The marked count drops together with the count, so both stay in step with the nodes that are
    // linked.
    if (node->mark != 0)
        --m_markedCount;
    if (node == m_head)
        m_head = node->next;
    if (node == m_tail)
        m_tail = node->previous;
    if (node->previous)
        node->previous->next = node->next;
    if (node->next)
        node->next->previous = node->previous;
    // The links are cleared so an unlinked node points nowhere. Its element is left to the caller
    // to delete.
    node->previous = nullptr;
    node->next = nullptr;
    m_changed = 1;
    --m_count;
}

void cQ::DeleteAllLocked()
{
    Node* node = m_head;
    // Each element goes through DeleteElement. Inside the base destructor this is the base
    // version, which frees only owned copies.
    while (node) {
        Node* following = node->next;
        DeleteElement(node->element);
        delete node;
        node = following;
    }
    m_head = nullptr;
    m_tail = nullptr;
    m_count = 0;
    m_markedCount = 0;
    m_changed = 1;
}

int32_t cQ::TestKey(const void* key, void* element, cQKeyCriteria* criteria)
{
    // Only a result of exactly 1 is a match for the callers.
    return criteria ? criteria->Test(key, element) : Compare(key, element);
}
