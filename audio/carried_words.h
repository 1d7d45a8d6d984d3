#pragma once
// Words for a user's box made where the interface's language is not known (in the engine): a
// text key of the player's message table with its values, carried as one line of text. A
// value is a plain text or words of their own; words one after the other are sentences of one
// box. The player puts them in its language.
//
//     {Key|value|{Inner|value}}{Other}
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvix {

// Words of `key`, its values each a plain text (escaped here) or words made by words().
std::string words(const std::string& key, const std::vector<std::string>& values = {});
// A plain text as a value, as it stands.
std::string plain(std::string_view text);

// A key's text with its values in the interface's language; empty when the table has none.
using word_text = std::function<std::string(const std::string& key, const std::vector<std::string>& values)>;

// `line` in the interface's language: each sentence its key's text, joined by "; ". A key
// the table lacks shows as the key and its values; a line that holds no words as it stands.
std::string in_words(std::string_view line, const word_text& text);

}  // namespace orvix
