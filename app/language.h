#pragma once
// Language selection: on the first start the user's language picks the text table and help
// file, and the choice is kept in the file "language"; later starts only read that file.
// All files are in the current folder (the program folder).
#include <cstdint>
#include <string>

namespace orvix {

// The language code for the start: the first line of "language", its text table and help
// file copied again only when the program folder's changed since the last copy (an upgrade
// brings its texts, a user's edit of "texte.txt" stays meanwhile), or on the first start the user's language
// (copying its files and writing "language"). A language without a text table in "lang"
// gives English, and a later start without "texte.txt" copies the English table. "en" when
// "language" cannot be written. The remembered code counts without regard to case. A
// "language" naming no language (neither one of the table or of a locale, nor one with a text
// table) is damaged: kept aside and told, then the start is a first one, in the language the
// user's "texte.txt" was copied from when the stamp names one (an edit of it stays); a copied
// table or help page cut to 0 bytes is damaged too, and copied anew.
std::string select_language();

// The text table the start reads its texts from: the user's copy "texte.txt", else (its
// folder could not be made) the program folder's own table of the language.
std::string text_table(const std::string& code);

// The code when "lang" holds its text table, else "en".
std::string language_with_texts(const std::string& code);

// Copies "lang\texte." + code to "texte.txt" and the matching help file to "ombrel.html",
// overwriting them, and stamps what was copied. A missing source leaves the old target.
void copy_language_files(const std::string& code);

// The code for a language identifier; only its low 8 bits (the primary language) count.
std::string language_code(std::uint16_t language_id);

// The user's language identifier from the locale environment (LC_ALL, LC_MESSAGES, LANG,
// the first one set), e.g. 0x0407 for "de_DE.UTF-8"; English when none names a language.
std::uint16_t user_language_id();

}  // namespace orvix
