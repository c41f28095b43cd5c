#pragma once
// What guards each piece of state that threads share, in a form clang's
// thread-safety analysis checks (-Wthread-safety; other compilers see
// nothing). Mutex and MutexLock are std::mutex and its scoped lock with the
// annotations the analysis needs. A ThreadRole is a capability no lock
// carries: the state of the receive thread is GUARDED_BY(g_receiveThread),
// and only code that runs as that thread may touch it.
#include <mutex>

#if defined(__clang__)
#define KESTRANE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KESTRANE_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) KESTRANE_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY KESTRANE_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) KESTRANE_THREAD_ANNOTATION(guarded_by(x))
#define REQUIRES(...) KESTRANE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) KESTRANE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) KESTRANE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUDES(...) KESTRANE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) KESTRANE_THREAD_ANNOTATION(assert_capability(x))

class CAPABILITY("mutex") Mutex {
public:
    void Lock() ACQUIRE() { m_mutex.lock(); }
    void Unlock() RELEASE() { m_mutex.unlock(); }

private:
    std::mutex m_mutex;
};

class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~MutexLock() RELEASE()
    {
        if (m_held) m_mutex.Unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;
    // Lets go before the end of the scope.
    void Unlock() RELEASE()
    {
        m_held = false;
        m_mutex.Unlock();
    }

private:
    Mutex& m_mutex;
    bool m_held = true;
};

class CAPABILITY("role") ThreadRole {};

// The thread that reads the port and runs the framing and the cycle.
inline ThreadRole g_receiveThread;

// Says that the calling code runs as the receive thread from here on: the
// receive thread itself, or the window thread while none runs (before it
// starts, after it is joined).
inline void ActAsReceiveThread() ASSERT_CAPABILITY(g_receiveThread) {}
