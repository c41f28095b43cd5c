#pragma once
// The live feed's subscribers, each with a bounded queue of its own. The
// session publishes from its receive thread and never waits: a client whose
// queue is full has fallen behind and is dropped.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/bounded_queue.h"

class FeedClient {
public:
    static constexpr size_t kQueueLimit = 32;

    // The next message, or nothing when none came within the wait (the
    // caller sends a keep-alive); false in *open once the client is dropped.
    std::optional<std::string> Next(std::chrono::milliseconds wait, bool* open);
    void Close() { m_queue.Discard(); }

private:
    friend class FeedHub;
    // False: it had fallen behind, and is closed.
    bool Offer(const std::string& message) { return m_queue.Push(message); }

    BoundedQueue<std::string> m_queue{kQueueLimit, Overflow::kClose};
};

class FeedHub {
public:
    // Three minutes of points at four a second: what a page that connects
    // (or reloads, or wakes) draws its charts from.
    static constexpr size_t kHistoryPoints = 720;

    explicit FeedHub(size_t clientLimit) : m_clientLimit(clientLimit) {}
    // Null when as many clients as the limit are fed already. A new client
    // gets the history first, then the latest message and the state.
    std::shared_ptr<FeedClient> Subscribe();
    void Unsubscribe(const std::shared_ptr<FeedClient>& client);
    // Queued for every client; its point (a JSON array, if any) joins the
    // history.
    void Publish(const std::string& message, const std::string& historyPoint = {});
    // A word of the program's state (what it feeds from): queued for every
    // client, and sent to a new one after the latest message, which stays.
    void PublishState(const std::string& message);
    // A new run in the same program (a replay after the live session): the
    // history is forgotten, and every client is sent it empty, so that its
    // charts start again.
    void StartAgain();
    // What the history's points hold, as a JSON value, sent beside them.
    void SetHistoryHeader(std::string header);
    // Called after each publish, from the publisher's thread (the server's
    // wake-up); none once it is set empty.
    void OnPublish(std::function<void()> published);
    size_t Clients();
    // Ends every client's feed (the server is stopping).
    void CloseAll();

private:
    std::string HistoryMessage() const;

    const size_t m_clientLimit;
    std::mutex m_lock;
    std::vector<std::shared_ptr<FeedClient>> m_clients;
    std::string m_latest;
    std::string m_state;
    std::string m_historyHeader = "null";
    std::deque<std::string> m_history;
    std::function<void()> m_published;
};
