/*
 * Keeps messages in one vector in the order of reporting, so a message's index is only its current
 * position.
 */
#include "ui/UserMessages.h"

#include <algorithm>
#include <iostream>
#include <utility>

void UserMessages::report(MessageKind kind, std::string text) {
    if (kind == MessageKind::LoadFailure || kind == MessageKind::GraphicsMemory) {
        std::cerr << text << '\n';
    }
    // Must come before the append, as clearing afterwards would remove the new message too.
    if (kind == MessageKind::Screenshot || kind == MessageKind::SavedLines) {
        clear(kind);
    }
    messages.push_back(UserMessage{kind, std::move(text)});
}

void UserMessages::dismiss(size_t index) {
    if (index < messages.size()) {
        // Later messages move down one: after dismissing index 1 of 4, the old index 2 is 1.
        messages.erase(messages.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

void UserMessages::clear(MessageKind kind) {
    messages.erase(std::remove_if(messages.begin(), messages.end(),
                                  [kind](const UserMessage& message) { return message.kind == kind; }),
                   messages.end());
}

std::string UserMessages::last(MessageKind kind) const {
    // Searches from the back because report appends, so the first match is the newest.
    for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
        if (message->kind == kind) {
            return message->text;
        }
    }
    return {};
}
