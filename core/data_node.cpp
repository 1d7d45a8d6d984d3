#include "core/data_node.h"

#include <algorithm>

namespace orvix {

namespace {

// Splits the first component off a dotted path: head and tail (tail empty without a ".").
std::pair<std::string_view, std::string_view> split_head(std::string_view path) {
    auto dot = path.find('.');
    if (dot == std::string_view::npos) return {path, {}};
    return {path.substr(0, dot), path.substr(dot + 1)};
}

}  // namespace

data_node::data_node(std::string name) : name(std::move(name)) {}

// Deep trees are released iteratively so that a long chain cannot exhaust the stack.
data_node::~data_node() { clear(); }

// Below this many children a plain scan is as quick as the index and costs no memory.
constexpr std::size_t index_threshold = 64;

data_node* data_node::child(std::string_view child_name) const {
    if (index_) {
        auto it = index_->find(child_name);
        return it == index_->end() ? nullptr : it->second;
    }
    for (const auto& c : children_)
        if (c->name == child_name) return c.get();
    return nullptr;
}

data_node* data_node::append_child(std::string child_name) {
    children_.push_back(std::make_unique<data_node>(std::move(child_name)));
    data_node* added = children_.back().get();
    if (index_) {
        // An earlier child of the same name stays the one found.
        index_->try_emplace(added->name, added);
    } else if (children_.size() >= index_threshold) {
        // Built while the node changes anyway, so that lookups stay pure reads.
        index_ = std::make_unique<name_index>(2 * children_.size());
        for (const auto& c : children_) index_->try_emplace(c->name, c.get());
    }
    return added;
}

data_node* data_node::set_value(std::string_view path, std::string_view new_value) {
    data_node* node = this;
    for (;;) {
        auto [head, tail] = split_head(path);
        data_node* next = node->child(head);
        if (!next) next = node->append_child(std::string(head));
        if (tail.empty()) {
            next->value.assign(new_value);
            return next;
        }
        node = next;
        path = tail;
    }
}

data_node* data_node::find(std::string_view path) const {
    const data_node* node = this;
    for (;;) {
        auto [head, tail] = split_head(path);
        data_node* next = node->child(head);
        if (!next || tail.empty()) return next;
        node = next;
        path = tail;
    }
}

data_node* data_node::set_child(std::string_view child_name, std::string_view new_value) {
    data_node* c = child(child_name);
    if (!c) c = append_child(std::string(child_name));
    c->value.assign(new_value);
    return c;
}

// The child at `it` leaves: a later child of its name, if any, becomes the one found.
void data_node::forget_indexed(std::vector<std::unique_ptr<data_node>>::const_iterator it) {
    const std::string& gone = (*it)->name;
    auto entry = index_->find(gone);
    if (entry == index_->end() || entry->second != it->get()) return;
    index_->erase(entry);
    auto later = std::find_if(std::next(it), children_.cend(), [&](const auto& c) { return c->name == gone; });
    if (later != children_.cend()) index_->emplace((*later)->name, later->get());
}

void data_node::clear() {
    // Move grandchildren up into a work list instead of recursing.
    std::vector<std::unique_ptr<data_node>> work = std::move(children_);
    children_.clear();
    index_.reset();
    while (!work.empty()) {
        std::unique_ptr<data_node> n = std::move(work.back());
        work.pop_back();
        for (auto& c : n->children_) work.push_back(std::move(c));
        n->children_.clear();
    }
}

bool data_node::remove_child(const data_node* c) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [c](const auto& p) { return p.get() == c; });
    if (it == children_.end()) return false;
    if (index_) forget_indexed(it);
    children_.erase(it);
    return true;
}

path_tokenizer::path_tokenizer(std::string src, char sep, int m, bool whole)
    : source(std::move(src)), separator(sep), mode(m), whole_once(whole ? 1 : 0) {}

const std::string& path_tokenizer::next() {
    found = start <= source.size() ? source.find(separator, start) : none;
    at_end = found == none ? 1 : 0;
    if (!at_end) {
        std::size_t from = mode == 1 ? 0 : start;
        piece = source.substr(from, found - from);
        rest = source.substr(found + 1);
        start = found + 1;
    } else if (whole_once) {
        piece = source;
        whole_once = 0;
    } else {
        piece.clear();
    }
    return piece;
}

std::string int_to_string(int value) { return std::to_string(value); }

mime_type::mime_type(std::string t, std::string s)
    : type(std::move(t)), subtype(std::move(s)), text(type + "/" + subtype) {}

}  // namespace orvix
