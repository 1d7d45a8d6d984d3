/*
 * Tests database_reader on files written into a temporary working directory. Trees are compared as
 * "key=value" dumps in tree order. A table of small files covers the format rules, and further
 * tests cover locale texts from "texte.txt", Windows-style paths, later files overriding earlier
 * ones, database_format_error on missing values, and fatal boxes checked in death-test children.
 */
#include "core/database_reader.h"

#include <cstdio>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace orvix {
namespace {

using ::testing::HasSubstr;

// Every node below the root in tree order, one "key=value" line each, so that both the
// values and the shape (order, no stray nodes) are compared.
void dump(const data_node& node, const std::string& key, std::string& out) {
    for (const auto& c : node.children()) {
        // An empty key means a child of the root. Below that, an empty name still adds a dot, so
        // "A" with an empty child dumps as "A.".
        std::string k = key.empty() ? c->name : key + "." + c->name;
        out += k + "=" + c->value + "\n";
        dump(*c, k, out);
    }
}

std::string dump(const control_database& db) {
    std::string out;
    dump(*db.root(), "", out);
    return out;
}

// A CR is put in front of every line feed.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

class DatabaseReader : public ::testing::Test {
protected:
    // Writes the file, reads it into a fresh database and returns the tree.
    std::string load(const std::string& text) {
        folder.write("db.txt", text);
        control_database db;
        database_reader("db.txt").parse(db);
        return dump(db);
    }

    test::temp_folder folder;
    // Members are built in order, so the folder exists before the working directory changes into
    // it.
    test::working_directory cwd{folder.path()};
};

const char* const example_texts = "$TITLE\nORVIX Player\n$X\nHello\n";

const char* const example_file =
    "(Window\n"
    "(W_Main\n"
    ".Width = 640\n"
    ".Title = $TITLE\n"
    "(Events\n"
    ": MouseDown\n"
    ")\n"
    ")\n"
    ")\n";

// Scope nodes carry empty values and are listed before their children.
const char* const example_tree =
    "Window=\n"
    "Window.W_Main=\n"
    "Window.W_Main.Width=640\n"
    "Window.W_Main.Title=ORVIX Player\n"
    "Window.W_Main.Events=\n"
    "Window.W_Main.Events.00000001=MouseDown\n";

TEST_F(DatabaseReader, FormatCases) {
    folder.write("texte.txt", example_texts);
    struct row {
        const char* what;
        std::string text;
        std::string tree;
    };
    // In "list counter across scopes", a and b get 1 and 2, and c inside M gets 3. The ")" closing
    // M resets the counter, so d gets 1 again and overwrites a.
    const row rows[] = {
        {"example", example_file, example_tree},
        {"example with CRLF", crlf(example_file), example_tree},
        {"text outside statements", "Window W_Main\nabc.Width = 5\n", "Width=5\n"},
        {"one blank after = is dropped", ".T =  two\n.U = \n", "T= two\nU=\n"},
        {"first character after : is dropped", ":x\n:xy\n: z\n",
         "00000001=\n00000002=y\n00000003=z\n"},
        {"# inside a value", "# .A = 1\n.Text = a # b\n", "Text=a # b\n"},
        {"words on the next lines", "(\n  Window\n.\nWidth\n= 5 \n", "Window=\nWindow.Width=5 \n"},
        {"dotted names", "(Window.W_Main\n.Layout.Scale.UseParent = true\n",
         "Window=\nWindow.W_Main=\nWindow.W_Main.Layout=\nWindow.W_Main.Layout.Scale=\n"
         "Window.W_Main.Layout.Scale.UseParent=true\n"},
        {"empty components", "(A.\n.x = 1\n)\n(B\n..y = 2\n.z. = 3\n.. = 4\n",
         "A=\nA.=\nA..x=1\nB=\nB.=4\nB..y=2\nB.z=3\n"},
        {"empty components without a scope", ".a..b = 1\n.a. = 2\n", "a=2\na.=\na..b=1\n"},
        {"list counter across scopes", "(L\n: a\n: b\n(M\n: c\n)\n: d\n)\n",
         "L=\nL.00000001=d\nL.00000002=b\nL.M=\nL.M.00000003=c\n"},
        {"stray ) resets the counter", ": a\n)\n: b\n", "00000001=b\n"},
        {"scopes without values make no nodes", "(A\n(B\n)\n)\n.X = 1\n", "X=1\n"},
        {"a reopened scope appends below the same node",
         "(A\n.x = 1\n)\n(B\n.y = 2\n)\n(A\n.z = 3\n.x = 4\n)\n",
         "A=\nA.x=4\nA.z=3\nB=\nB.y=2\n"},
        {"locale texts", ".T = $X\n: $X\n.U = x$X\n", "T=Hello\n00000001=$X\nU=x$X\n"},
        {"CR only before LF ends a line", ".T = a\rb\r\n.U = c\r", "T=a\rb\nU=c\r\n"},
        {"last line without line feed", "(S\n.T = end", "S=\nS.T=end\n"},
        {"unclosed scopes are dropped", "(S\n.T = 1\n", "S=\nS.T=1\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(load(r.text), r.tree);
    }
}

TEST_F(DatabaseReader, MissingLocaleTextIsLoggedAndStoredAsMissing) {
    folder.write("texte.txt", example_texts);
    testing::internal::CaptureStdout();
    std::string tree = load(".T = $NOPE\n.U = $X\n");
    // The missing key is printed once and stored as MISSING, while the lines after it are still
    // read.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "locale text missing : $NOPE\n");
    EXPECT_EQ(tree, "T=MISSING\nU=Hello\n");
}

TEST_F(DatabaseReader, FileNamesInWindowsForm) {
    folder.write("db/scene.txt", ".T = 1\n");
    control_database db;
    // Backslashes in the name are accepted as folder separators.
    db.load_file("db\\scene.txt");
    EXPECT_EQ(get_database_value(db, "T"), "1");
}

TEST_F(DatabaseReader, LaterFileWins) {
    folder.write("a.txt", "(S\n.T = first\n.U = u\n");
    folder.write("b.txt", "(S\n.T = second\n");
    control_database db;
    db.load_file("a.txt");
    db.load_file("b.txt");
    // b.txt replaces S.T and leaves S.U; S.T keeps its first position.
    EXPECT_EQ(dump(db), "S=\nS.T=second\nS.U=u\n");
}

TEST_F(DatabaseReader, ValueMissingAfterEqualsOrColonThrows) {
    struct row {
        const char* what;
        const char* text;
    };
    // Each faulty line sits between A and C, so the dump shows where reading stopped.
    const row rows[] = {
        {"= ends the line", "(S\n.A = 1\n.B =\n.C = 3\n"},
        {"= ends the line before CR LF", "(S\r\n.A = 1\r\n.B =\r\n.C = 3\r\n"},
        {"= ends the file", "(S\n.A = 1\n.B ="},
        {": ends the line", "(S\n.A = 1\n:\n.C = 3\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        folder.write("db.txt", r.text);
        control_database db;
        database_reader reader("db.txt");
        EXPECT_THROW(reader.parse(db), database_format_error);
        // What came before the fault stays; nothing after it is read.
        EXPECT_EQ(dump(db), "S=\nS.A=1\n");
    }
}

// Runs `body` in a death-test child with standard output going to a file, and checks that
// the child ends with exit code 0 after printing both texts of the fatal box.
template <typename Body>
void expect_fatal_box(const test::temp_folder& folder, Body body, const std::string& text,
                      const std::string& caption) {
    auto out = folder.path() / "stdout.txt";
    // Standard output goes to a file the parent can read. The child exits 3 if that fails and 2 if
    // body returns, so only a fatal box that ends the process with 0 passes.
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(3);
            body();
            std::_Exit(2);
        },
        ::testing::ExitedWithCode(0), "");
    std::string printed = test::read_file(out);
    EXPECT_THAT(printed, HasSubstr(text));
    EXPECT_THAT(printed, HasSubstr(caption));
}

TEST_F(DatabaseReader, FatalBoxes) {
    folder.write("bad.txt", "(S\n.Width 640\n");
    folder.write("end.txt", "(S\n.Width");
    // A folder named like a file, so the name exists but cannot be read as one.
    std::filesystem::create_directory(folder.path() / "folder.txt");
    auto parse = [](const char* name) {
        control_database db;
        database_reader(name).parse(db);
    };
    {
        SCOPED_TRACE("missing =");
        expect_fatal_box(folder, [&] { parse("bad.txt"); }, "database error ",
                         "bad.txt in line : \n640");
    }
    {
        SCOPED_TRACE("missing = at the end of the file");
        expect_fatal_box(folder, [&] { parse("end.txt"); }, "database error ", "end.txt in line : \n");
    }
    {
        SCOPED_TRACE("missing file");
        expect_fatal_box(folder, [&] { parse("nofile.txt"); }, "cannot load file nofile.txt",
                         "database error");
    }
    {
        SCOPED_TRACE("unreadable file");
        expect_fatal_box(folder, [&] { parse("folder.txt"); }, "cannot load file folder.txt",
                         "database error");
    }
}

TEST_F(DatabaseReader, LocaleTextFile) {
    struct row {
        const char* what;
        std::string file;
        std::vector<std::pair<std::string, const char*>> texts;  // null: not stored
        std::size_t count;
    };
    const row rows[] = {
        {"keys and texts", "junk\n$A\nalpha\n\n$B\n$notakey\n", {{"$A", "alpha"}, {"$B", "$notakey"}, {"$notakey", nullptr}}, 2},
        {"later key wins", "$A\none\n$A\ntwo\n", {{"$A", "two"}}, 1},
        {"text without line feed at the end", "$A\na\n$B\nb", {{"$A", "a"}, {"$B", nullptr}}, 1},
        {"key at the end", "$A\na\n$B", {{"$B", nullptr}}, 1},
        {"CRLF", "$A\r\nalpha\r\n", {{"$A", "alpha"}}, 1},
        {"text may be empty", "$A\n\n", {{"$A", ""}}, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        folder.write("texte.txt", r.file);
        folder.write("db.txt", "");
        database_reader reader("db.txt");
        // texts() is used without parse, so the texts are already read by the constructor.
        EXPECT_EQ(reader.texts().size(), r.count);
        for (const auto& [key, text] : r.texts) {
            SCOPED_TRACE(key);
            const std::string* found = reader.texts().find(key);
            if (text) {
                ASSERT_NE(found, nullptr);
                EXPECT_EQ(*found, text);
            } else {
                EXPECT_EQ(found, nullptr);
            }
        }
    }
}

TEST_F(DatabaseReader, EachReaderReadsTheTextsAfresh) {
    folder.write("db.txt", ".T = $A\n");
    control_database db;
    testing::internal::CaptureStdout();
    db.load_file("db.txt");  // no "texte.txt" yet
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "locale text missing : $A\n");
    EXPECT_EQ(get_database_value(db, "T"), "MISSING");
    folder.write("texte.txt", "$A\nnow there\n");
    // A new reader is made for each load, so this one reads the "texte.txt" written since.
    db.load_file("db.txt");
    EXPECT_EQ(get_database_value(db, "T"), "now there");
}

}  // namespace
}  // namespace orvix
