#include "serve/feed_hub.h"

#include <algorithm>

std::optional<std::string> FeedClient::Next(std::chrono::milliseconds wait, bool* open)
{
    // A message in hand keeps *open true even if the queue has closed, so the caller sends it
    // first.
    std::optional<std::string> message = m_queue.TakeOne(BoundedQueue<std::string>::Clock::now() + wait);
    *open = !m_queue.Closed() || message;
    return message;
}

std::shared_ptr<FeedClient> FeedHub::Subscribe()
{
    std::lock_guard lock(m_lock);
    if (m_clients.size() >= m_clientLimit) return nullptr;
    auto client = std::make_shared<FeedClient>();
    if (!m_history.empty()) client->Offer(HistoryMessage());
    if (!m_latest.empty()) client->Offer(m_latest);
    if (!m_state.empty()) client->Offer(m_state);
    m_clients.push_back(client);
    return client;
}

void FeedHub::Unsubscribe(const std::shared_ptr<FeedClient>& client)
{
    client->Close();
    std::lock_guard lock(m_lock);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
}

void FeedHub::Publish(const std::string& message, const std::string& historyPoint)
{
    {
        std::lock_guard lock(m_lock);
        m_latest = message;
        if (!historyPoint.empty()) m_history.push_back(historyPoint);
        // A publish adds at most one point, so one removal is enough: 721 becomes 720.
        if (m_history.size() > kHistoryPoints) m_history.pop_front();
        // A client dropped here stays listed until its connection ends and unsubscribes.
        for (const auto& client : m_clients) client->Offer(message);
        // Runs under the lock, so the callback must not call back into the hub.
        if (m_published) m_published();  // it does not block
    }
}

void FeedHub::PublishState(const std::string& message)
{
    std::lock_guard lock(m_lock);
    m_state = message;
    for (const auto& client : m_clients) client->Offer(message);
    if (m_published) m_published();
}

void FeedHub::StartAgain()
{
    std::lock_guard lock(m_lock);
    m_latest.clear();
    m_history.clear();
    const std::string emptied = HistoryMessage();
    for (const auto& client : m_clients) client->Offer(emptied);
    if (m_published) m_published();
}

void FeedHub::OnPublish(std::function<void()> published)
{
    std::lock_guard lock(m_lock);
    m_published = std::move(published);
}

void FeedHub::SetHistoryHeader(std::string header)
{
    std::lock_guard lock(m_lock);
    m_historyHeader = std::move(header);
}

// {"history":{"header":...,"points":[...]}}, under the lock.
std::string FeedHub::HistoryMessage() const
{
    // Header and points are pasted in unescaped, so both must already be valid JSON.
    std::string message = "{\"history\":{\"header\":" + m_historyHeader + ",\"points\":[";
    for (size_t i = 0; i < m_history.size(); ++i) message += (i == 0 ? "" : ",") + m_history[i];
    return message + "]}}";
}

size_t FeedHub::Clients()
{
    std::lock_guard lock(m_lock);
    return m_clients.size();
}

void FeedHub::CloseAll()
{
    std::lock_guard lock(m_lock);
    for (const auto& client : m_clients) client->Close();
}
