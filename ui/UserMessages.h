#pragma once
// What the viewer tells its user at the top of the tool box: one list, owned by the shell, each
// message with its kind, so that the shell can drop the messages of one kind (the graphics-memory
// message once a size works, the load messages when the next load starts) without comparing
// texts. The tool box shows them in order, each with a button that dismisses it.

#include <string>
#include <vector>

enum class MessageKind {
    LoadFailure,     // a load or add that changed nothing, and why
    LoadWarning,     // what a successful load warned about (a file cut short, cells skipped)
    Screenshot,      // where the last screenshot went, or why it failed
    GraphicsMemory,  // a window size the k-buffer could not follow
    SavedSettings,   // saved render settings that were skipped at start, and which
};

struct UserMessage {
    MessageKind kind;
    std::string text;
};

class UserMessages {
public:
    // Appends a message. A screenshot message replaces the previous one; failures (load and
    // graphics memory) are also written to the standard error stream, with a line end.
    void report(MessageKind kind, std::string text);
    // Removes the message at index; an index beyond the list is ignored.
    void dismiss(size_t index);
    // Removes every message of kind.
    void clear(MessageKind kind);

    const std::vector<UserMessage>& list() const { return messages; }
    // The text of the last message of kind, empty when there is none.
    std::string last(MessageKind kind) const;

private:
    std::vector<UserMessage> messages;
};
