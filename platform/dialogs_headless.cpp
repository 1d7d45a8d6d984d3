// The headless dialog backend: records the request and answers from the scripted queue.
#include "platform/dialogs.h"
#include "platform/scripted_queue.h"

namespace platform {

namespace {

auto& script() {
    static scripted_queue<dialog_drawer, dialog_request, dialog_answer> s;
    return s;
}

}  // namespace

void set_dialog_drawer(dialog_drawer drawer) { script().set_drawer(std::move(drawer)); }

std::optional<std::string> show_dialog(const dialog_request& request) {
    if (const dialog_drawer drawer = script().drawer()) return drawer(request);
    dialog_answer answer = script().record(request).value_or(dialog_answer{});
    // Outside the lock: the callback may look at the record itself.
    if (answer.while_open) answer.while_open();
    return answer.path;
}

void push_dialog_answer(dialog_answer answer) { script().push(std::move(answer)); }

std::vector<dialog_request> take_shown_dialogs() { return script().take_shown(); }

}  // namespace platform
