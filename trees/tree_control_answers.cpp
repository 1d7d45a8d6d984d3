// The tree controls' answers to other controls: the asker writes a question ("Count", or a
// property name, a full stop and a number) and reads the answer that the tree stores under
// the same property.
#include "trees/tree_control.h"

#include <algorithm>
#include <climits>

namespace orvix {

namespace {

struct question {
    std::string key;
    std::int32_t number = 0;
};

// Cut at the first full stop; the number is the rest's leading digits (0 without any).
question read_question(const std::string& text) {
    question q;
    const auto dot = text.find('.');
    q.key = text.substr(0, dot);
    if (dot == std::string::npos) return q;
    std::int64_t n = 0;
    for (std::size_t i = dot + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = std::min<std::int64_t>(n * 10 + (text[i] - '0'), INT32_MAX);
    q.number = static_cast<std::int32_t>(n);
    return q;
}

}  // namespace

// A number that names no entry answers the empty text, never the property of whatever entry
// the cursor happened to stand on.
bool tree_control::DragDrop(const std::string& property, const std::string& value) {
    if (!model) return true;
    const question q = read_question(value);
    std::string answer;
    if (q.key == "Count") {
        answer = std::to_string(model->selection.count());
    } else if (q.key == "Current") {
        // The tree's current folder does not depend on a chosen entry.
        answer = model->get(q.key);
    } else {
        const std::int32_t index = model->selection.nth(static_cast<std::uint32_t>(q.number));
        if (index >= 0 && model->go_to(static_cast<std::uint32_t>(index))) answer = model->get(q.key);
    }
    set(property, answer);
    return true;
}

bool tree_control::Model(const std::string& property, const std::string& value) {
    if (!model) return true;
    const question q = read_question(value);
    std::string answer;
    if (q.key == "Count")
        answer = std::to_string(model->count());
    else if (model->go_to(static_cast<std::uint32_t>(q.number)))
        answer = model->get(q.key);
    set(property, answer);
    return true;
}

bool tree_control::Selection(const std::string& property, const std::string& value) {
    DragDrop("DragDrop", value);
    set(property, get("DragDrop"));
    return true;
}

}  // namespace orvix
