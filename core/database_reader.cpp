#include "core/database_reader.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <utility>

#include "core/fatal_error.h"
#include "platform/paths.h"

namespace orvix {

namespace {

// The user's copy of the language's table, unless the start names another.
std::string& texts_file() {
    static std::string name = "texte.txt";
    return name;
}

// White space as standard stream input skips it between words (the "C" locale).
constexpr bool is_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr std::array<bool, 256> make_statement_table() {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("#().:")) t[c] = true;
    return t;
}
constexpr std::array<bool, 256> statement_char = make_statement_table();

// A read position over a file held in memory, with the stream reads the format uses.
class text_cursor {
public:
    explicit text_cursor(std::string_view text) : p_(text.data()), end_(p_ + text.size()) {}

    bool at_end() const { return p_ == end_; }

    // The next statement character, or 0 at the end of the text.
    char next_statement() {
        while (p_ != end_ && !statement_char[static_cast<unsigned char>(*p_)]) ++p_;
        return p_ == end_ ? 0 : *p_++;
    }

    // One word as `stream >> word` reads it: "" at the end of the text.
    std::string_view word() {
        while (p_ != end_ && is_space(static_cast<unsigned char>(*p_))) ++p_;
        const char* from = p_;
        while (p_ != end_ && !is_space(static_cast<unsigned char>(*p_))) ++p_;
        return {from, static_cast<std::size_t>(p_ - from)};
    }

    // The rest of the line without its line feed (and the carriage return before it).
    // `ended` tells whether a line feed ended the line.
    std::string_view line(bool* ended = nullptr) {
        const char* from = p_;
        auto* lf = static_cast<const char*>(std::memchr(p_, '\n', end_ - p_));
        if (ended) *ended = lf != nullptr;
        if (!lf) {
            p_ = end_;
            return {from, static_cast<std::size_t>(end_ - from)};
        }
        p_ = lf + 1;
        if (lf != from && lf[-1] == '\r') --lf;
        return {from, static_cast<std::size_t>(lf - from)};
    }

private:
    const char* p_;
    const char* end_;
};

// The list item name: the counter in decimal, zero-filled to at least eight digits.
std::string_view item_name(int counter, std::array<char, 24>& buffer) {
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, counter).ptr;
    std::size_t n = end - digits;
    std::size_t pad = n < 8 ? 8 - n : 0;
    std::memset(buffer.data(), '0', pad);
    std::memcpy(buffer.data() + pad, digits, n);
    return {buffer.data(), pad + n};
}

// The first child named `name`, as data_node::child finds it. Sibling names share their
// prefix ("B_", "LV_", "0000000") and differ towards their end, so the last byte is
// compared before the rest.
data_node* find_child(const data_node& node, std::string_view name) {
    const std::size_t n = name.size();
    if (n == 0) return node.child(name);
    const char last = name[n - 1];
    for (const auto& c : node.children()) {
        const std::string& s = c->name;
        if (s.size() == n && s[n - 1] == last && std::memcmp(s.data(), name.data(), n) == 0)
            return c.get();
    }
    return nullptr;
}

data_node* find_or_append(data_node& node, std::string_view name) {
    data_node* c = find_child(node, name);
    return c ? c : node.append_child(std::string(name));
}

// data_node::set_value with the search above: one node per "." component, a trailing "."
// ends the path.
void store_path(data_node* node, std::string_view path, std::string_view value) {
    for (;;) {
        auto dot = path.find('.');
        node = find_or_append(*node, path.substr(0, dot));
        if (dot == std::string_view::npos || dot + 1 == path.size()) break;
        path.remove_prefix(dot + 1);
    }
    node->value.assign(value);
}

}  // namespace

bool read_whole_file(const std::string& file_name, std::string& content) {
    const std::string native = platform::to_native(file_name);
    if (native.empty()) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(native.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) return false;
    content.clear();
    // Read straight into the text, sized from the file's length when it has one.
    std::error_code error;
    std::uintmax_t length = std::filesystem::file_size(native, error);
    std::size_t size = 0;
    std::size_t capacity = error ? 1 << 16 : static_cast<std::size_t>(length) + 1;
    for (;;) {
        content.resize(capacity);
        size += std::fread(content.data() + size, 1, capacity - size, file.get());
        if (size < capacity) break;
        capacity *= 2;
    }
    content.resize(size);
    return !std::ferror(file.get());
}

// --- locale texts ---

void locale_texts::load(const std::string& file_name) {
    std::string content;
    if (!read_whole_file(file_name, content)) return;
    text_cursor in(content);
    // Line by line while the stream is good: a "$" line is a key, the next line its text.
    while (!in.at_end()) {
        bool ended = false;
        std::string_view key = in.line(&ended);
        if (key.empty() || key[0] != '$') continue;
        if (!ended || in.at_end()) break;
        std::string_view text = in.line(&ended);
        if (!ended) break;
        texts_.insert_or_assign(std::string(key), std::string(text));
    }
}

const std::string* locale_texts::find(std::string_view key) const {
    auto it = texts_.find(key);
    return it == texts_.end() ? nullptr : &it->second;
}

// --- the parser ---

// One parse of one file. The node of the current scope path is kept between statements
// and found again only when the scope stack changes; storing below it gives the same tree
// as data_node::set_value on the root with the whole key, because both walk the key one
// "."-separated component at a time. The key prefix of the database is empty, so keys are
// the scope path and name as they stand.
class database_reader::parser {
public:
    parser(const database_reader& reader, control_database& db)
        : reader_(reader), root_(db.root()), in_(reader.content_) {}

    void run() {
        while (char c = in_.next_statement()) {
            switch (c) {
                case '#': in_.line(); break;
                case '(': open_scope(); break;
                case ')': close_scope(); break;
                case '.': property(); break;
                case ':': list_item(); break;
            }
        }
    }

private:
    // The scope stack is scopes_[0, depth_); popped names keep their buffers for reuse.
    void open_scope() {
        std::string_view name = in_.word();
        if (depth_ < scopes_.size())
            scopes_[depth_].assign(name);
        else
            scopes_.emplace_back(name);
        ++depth_;
        scope_node_ = nullptr;
    }

    void close_scope() {
        if (depth_ > 0) --depth_;
        scope_node_ = nullptr;
        counter_ = 0;
    }

    void property() {
        std::string_view name = in_.word();
        std::string_view equals = in_.word();
        if (equals != "=")
            fatal_box("database error ", reader_.file_name_ + " in line : \n" + std::string(equals));
        std::string_view value = rest_of_line("=");
        if (!value.empty() && value[0] == '$') value = locale_text(value);
        store(name, value);
    }

    void list_item() {
        ++counter_;
        std::string_view value = rest_of_line(":");
        std::array<char, 24> buffer;
        store(item_name(counter_, buffer), value);
    }

    // The rest of the line after "=" or ":" without its first character; a line that
    // ends right there stops the parse.
    std::string_view rest_of_line(const char* after) {
        std::string_view line = in_.line();
        if (line.empty())
            throw database_format_error("database " + reader_.file_name_ + ": no value after \"" +
                                        after + "\"");
        return line.substr(1);
    }

    std::string_view locale_text(std::string_view key) {
        if (const std::string* text = reader_.texts_.find(key)) return *text;
        std::cout << ("locale text missing : " + std::string(key) + "\n") << std::flush;
        return "MISSING";
    }

    void store(std::string_view name, std::string_view value) {
        if (depth_ == 0) {
            store_path(root_, name, value);
            return;
        }
        data_node* scope = scope_node();
        // The key "scope." with an empty name ends in its "." and names the scope itself.
        if (name.empty())
            scope->value.assign(value);
        else
            store_path(scope, name, value);
    }

    // The node of the scope path, created on first use as set_value would create it:
    // every "." in a scope name, and the one between names, starts a component.
    data_node* scope_node() {
        if (scope_node_) return scope_node_;
        data_node* node = root_;
        for (std::size_t i = 0; i < depth_; ++i) {
            std::string_view rest = scopes_[i];
            for (;;) {
                auto dot = rest.find('.');
                node = find_or_append(*node, rest.substr(0, dot));
                if (dot == std::string_view::npos) break;
                rest.remove_prefix(dot + 1);
            }
        }
        return scope_node_ = node;
    }

    const database_reader& reader_;
    data_node* root_;
    text_cursor in_;
    std::vector<std::string> scopes_;
    std::size_t depth_ = 0;
    data_node* scope_node_ = nullptr;
    int counter_ = 0;
};

database_reader::database_reader(std::string file_name) : file_name_(std::move(file_name)) {
    if (!read_whole_file(data_folder + file_name_, content_))
        fatal_box("cannot load file " + file_name_, "database error");
    load_texts(texts_file());
}

void use_locale_texts(std::string file_name) { texts_file() = std::move(file_name); }

void database_reader::load_texts(const std::string& file_name) { texts_.load(file_name); }

void database_reader::parse(control_database& db) { parser(*this, db).run(); }

}  // namespace orvix
