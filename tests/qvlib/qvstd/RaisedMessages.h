// Collects the messages that library code posts while an instance lives, with
// their numbers and texts, instead of letting them reach the console and logs.
#ifndef TESTS_QVLIB_QVSTD_RAISEDMESSAGES_H
#define TESTS_QVLIB_QVSTD_RAISEDMESSAGES_H

#include <string>
#include <utility>
#include <vector>

#include "qvlib/qvlog/LegacyErrorHandling.h"

class RaisedMessages {
public:
    RaisedMessages()
    {
        list().clear();
        qvEventCallbacks* callbacks = qvGetEventCallback();
        callbacks->eventCallback = collect;
        callbacks->continueAfterCallback = 0;
    }
    ~RaisedMessages()
    {
        qvEventCallbacks* callbacks = qvGetEventCallback();
        callbacks->eventCallback = nullptr;
        callbacks->continueAfterCallback = 1;
    }
    const std::vector<std::pair<int, std::string>>& all() const { return list(); }
    // Numbers of the posted messages; console lines (number 0) are left out.
    std::vector<int> numbers() const
    {
        std::vector<int> out;
        for (const auto& m : list())
            if (m.first != 0)
                out.push_back(m.first);
        return out;
    }
    // Everything written to the console, in order.
    std::string console() const
    {
        std::string out;
        for (const auto& m : list())
            if (m.first == 0)
                out += m.second;
        return out;
    }
    // Text of the last message with the number; empty when none was posted.
    std::string text(int number) const
    {
        for (auto it = list().rbegin(); it != list().rend(); ++it)
            if (it->first == number)
                return it->second;
        return std::string();
    }
    void clear() { list().clear(); }

private:
    static std::vector<std::pair<int, std::string>>& list()
    {
        static std::vector<std::pair<int, std::string>> messages;
        return messages;
    }
    static void collect(int number, int, const char* text) { list().emplace_back(number, text ? text : ""); }
};

#endif
