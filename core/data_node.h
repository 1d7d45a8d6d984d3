#pragma once
// The one property-tree record of the system: the control database, every control's entry
// and every model's entries are trees of data_node, addressed by dotted paths.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvix {

class data_node {
public:
    explicit data_node(std::string name = {});
    ~data_node();
    data_node(const data_node&) = delete;
    data_node& operator=(const data_node&) = delete;

    // A child's name must not change while it has a parent: the parent indexes it.
    std::string name;
    std::string value;
    unsigned char has_trigger = 0;
    std::string trigger;

    // Walks the dotted path, creating missing nodes (appended at the end), and sets the
    // value of the last node. A trailing "." is ignored; an empty component names a child
    // with an empty name.
    data_node* set_value(std::string_view path, std::string_view value);
    // Walks the dotted path without creating anything; null when a component is missing.
    data_node* find(std::string_view path) const;
    // One level only: the child named exactly `name` (dots included) gets the value.
    data_node* set_child(std::string_view name, std::string_view value);
    // The first child named exactly `name`, or null.
    data_node* child(std::string_view name) const;
    // Deletes every descendant; name and value stay.
    void clear();

    const std::vector<std::unique_ptr<data_node>>& children() const { return children_; }
    // Appends a new child (no search for an existing one) and returns it.
    data_node* append_child(std::string name);
    // Room for n children, so that filling a fresh entry grows its list once.
    void reserve_children(std::size_t n) { children_.reserve(n); }
    // Removes and deletes the child; false when it is not a child of this node.
    bool remove_child(const data_node* child);

private:
    using name_index = std::unordered_map<std::string_view, data_node*>;

    void forget_indexed(std::vector<std::unique_ptr<data_node>>::const_iterator it);

    std::vector<std::unique_ptr<data_node>> children_;
    // The first child of each name, built once a node has many children, so that filling a
    // list of n entries costs n lookups instead of n^2 comparisons. Keys view the children's
    // own names.
    std::unique_ptr<name_index> index_;
};

// Cuts a text at a separator, one piece per call. When no separator is left the whole
// source comes back once (whole_once) and then the empty text; callers read the
// remainder from `rest`.
class path_tokenizer {
public:
    static constexpr std::size_t none = std::string::npos;

    path_tokenizer(std::string source, char separator = '.', int mode = 0, bool whole_once = true);

    const std::string& next();

    std::string source;
    std::string piece;
    std::string rest;
    std::size_t found = 0;
    std::size_t start = 0;
    unsigned char at_end = 0;
    char separator;
    int mode;  // 0 normal, 1 prefix mode: pieces run from the start of the source
    unsigned char whole_once;
};

// Decimal text of an int: no padding, a leading "-" for negatives.
std::string int_to_string(int value);

struct mime_type {
    mime_type(std::string type, std::string subtype);
    std::string type;
    std::string subtype;
    std::string text;  // type "/" subtype
};

}  // namespace orvix
