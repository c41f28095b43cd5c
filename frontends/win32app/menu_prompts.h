#pragma once
// A menu's status-bar prompts by command id, from its table of items (each
// with an `id` and a `prompt`).
#include <map>
#include <string>

template <typename Items>
std::map<int, std::string> PromptsOf(const Items& items)
{
    std::map<int, std::string> prompts;
    for (const auto& item : items) prompts[item.id] = item.prompt;
    return prompts;
}
