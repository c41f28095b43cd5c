#pragma once
// The one queue between the threads that make things (the receive thread,
// the window) and the thread that takes them away (a writer, a server):
// bounded, in items or in bytes, and never making the one who pushes wait
// on the one who takes. What a full queue does with one item more is the
// owner's choice:
//   - kDropNewest: the item is let go, and counted (console lines, the
//     archive's queue while its writer is stuck);
//   - kDropOldest: the oldest make room, and are counted;
//   - kClose: the taker has fallen behind for good; the queue empties and
//     takes nothing more (a live export, a page's client);
//   - kWait: the one who pushes waits for room (an export of a replay, where
//     nothing is live and the replay is held back rather than lose a row).
// Every call may come from any thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

enum class Overflow { kDropNewest, kDropOldest, kClose, kWait };

template <typename T>
class BoundedQueue {
public:
    using Clock = std::chrono::steady_clock;
    // Counts an item against the limit (1 when not given: the limit is a count).
    using Measure = std::function<size_t(const T&)>;
    // Told of each item let go, under the queue's lock: it must not call back.
    using Dropped = std::function<void(const T&)>;

    BoundedQueue(size_t limit, Overflow overflow, Measure measure = {}, Dropped dropped = {})
        : m_limit(limit), m_overflow(overflow), m_measure(std::move(measure)), m_dropped(std::move(dropped))
    {
    }

    // False when the item was not queued: let go, or the queue is closed. An
    // item pushed `evenWhenFull` is queued past the limit (what the rest
    // would mean nothing without).
    bool Push(T item, bool evenWhenFull = false)
    {
        {
            std::unique_lock lock(m_lock);
            if (m_closed) return false;
            const size_t size = SizeOf(item);
            if (!evenWhenFull && m_overflow == Overflow::kWait) WaitForRoom(lock, size);
            if (m_closed) return false;
            if (!evenWhenFull && m_size + size > m_limit && !MakeRoom(size, item)) return false;
            m_size += size;
            m_items.push_back(std::move(item));
        }
        m_itemsCame.notify_all();
        return true;
    }

    // The newest item, changed in place while it is still queued (a read
    // that goes on the chunk before it); false when there is none or
    // `edit` leaves it. `edit` returns whether it changed the item and by
    // how much it grew.
    template <typename Edit>
    bool EditNewest(Edit edit)
    {
        std::lock_guard lock(m_lock);
        if (m_closed || m_items.empty()) return false;
        const std::optional<size_t> grown = edit(m_items.back());
        if (!grown) return false;
        m_size += *grown;
        return true;
    }

    // Everything queued, once there is something, the queue is closed or
    // `until` has come.
    std::deque<T> TakeAll(Clock::time_point until)
    {
        std::unique_lock lock(m_lock);
        m_itemsCame.wait_until(lock, until, [this] { return !m_items.empty() || m_closed; });
        std::deque<T> taken;
        taken.swap(m_items);
        m_size = 0;
        m_roomMade.notify_all();
        return taken;
    }

    // The oldest item, once there is one, the queue is closed or `until`
    // has come.
    std::optional<T> TakeOne(Clock::time_point until)
    {
        std::unique_lock lock(m_lock);
        m_itemsCame.wait_until(lock, until, [this] { return !m_items.empty() || m_closed; });
        if (m_items.empty()) return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        m_size -= SizeOf(item);
        m_roomMade.notify_all();
        return item;
    }

    // Takes nothing more; what is queued is still taken.
    void Close()
    {
        {
            std::lock_guard lock(m_lock);
            m_closed = true;
        }
        Closing();
    }

    // Closed, and emptied: what is queued is let go too.
    void Discard()
    {
        {
            std::lock_guard lock(m_lock);
            CloseEmpty();
        }
        Closing();
    }

    bool Closed() const
    {
        std::lock_guard lock(m_lock);
        return m_closed;
    }

    // Until the queue is closed or `until` has come, whatever is pushed
    // meanwhile (a taker that takes once a period), or until one who pushes
    // waits for room; whether it is closed.
    bool WaitForClose(Clock::time_point until) const
    {
        std::unique_lock lock(m_lock);
        m_closedNow.wait_until(lock, until, [this] { return m_closed || m_pushersWaiting > 0; });
        return m_closed;
    }

    // Let go so far, and since the last call.
    uint64_t DroppedCount() const
    {
        std::lock_guard lock(m_lock);
        return m_droppedCount;
    }
    uint64_t TakeDroppedSinceLastCall()
    {
        std::lock_guard lock(m_lock);
        return std::exchange(m_droppedUnreported, 0);
    }

private:
    size_t SizeOf(const T& item) const { return m_measure ? m_measure(item) : 1; }

    // Under the lock.
    void CloseEmpty()
    {
        m_closed = true;
        m_items.clear();
        m_size = 0;
    }

    // Wakes every waiter: the queue has closed.
    void Closing() const
    {
        m_itemsCame.notify_all();
        m_closedNow.notify_all();
        m_roomMade.notify_all();
    }

    // Under the lock, until the item fits or the queue closes; an item
    // larger than the limit waits for an empty queue. The taker that takes
    // once a period is woken to make the room.
    void WaitForRoom(std::unique_lock<std::mutex>& lock, size_t size)
    {
        if (m_closed || m_size == 0 || m_size + size <= m_limit) return;
        ++m_pushersWaiting;
        m_closedNow.notify_all();
        m_roomMade.wait(lock, [&] { return m_closed || m_size == 0 || m_size + size <= m_limit; });
        --m_pushersWaiting;
    }

    // Under the lock: true when the item may be queued after all.
    bool MakeRoom(size_t size, const T& item)
    {
        switch (m_overflow) {
            case Overflow::kDropNewest: LetGo(item); return false;
            case Overflow::kDropOldest:
                while (!m_items.empty() && m_size + size > m_limit) {
                    LetGo(m_items.front());
                    m_size -= SizeOf(m_items.front());
                    m_items.pop_front();
                }
                return true;
            case Overflow::kClose:
                CloseEmpty();
                Closing();
                return false;
            case Overflow::kWait: return true;  // WaitForRoom made it
        }
        return false;
    }

    void LetGo(const T& item)
    {
        ++m_droppedCount;
        ++m_droppedUnreported;
        if (m_dropped) m_dropped(item);
    }

    const size_t m_limit;
    const Overflow m_overflow;
    const Measure m_measure;
    const Dropped m_dropped;
    mutable std::mutex m_lock;
    // Takers wait for items; a taker that takes once a period waits for the
    // close alone, so that a push does not wake it.
    mutable std::condition_variable m_itemsCame;
    mutable std::condition_variable m_closedNow;
    mutable std::condition_variable m_roomMade;  // for those who push, under kWait
    int m_pushersWaiting = 0;
    std::deque<T> m_items;
    size_t m_size = 0;
    bool m_closed = false;
    uint64_t m_droppedCount = 0;
    uint64_t m_droppedUnreported = 0;
};
