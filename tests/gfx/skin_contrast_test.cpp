// The default skin's labels are readable: every text a database control draws over its picture
// has a contrast of at least 4.5:1 (relative luminance, as the web's accessibility guidelines
// reckon it) against each pixel of that picture behind the text's rows, inside the picture's
// one-pixel frame; a list's text colours against its tile likewise.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/control_database.h"
#include "gfx/bmp_file.h"
#include "tests/support/temp_folder.h"

namespace orvix::test {
namespace {

namespace fs = std::filesystem;

const fs::path skin = fs::path(ORVIX_SOURCE_DIR) / "data";

struct rgb {
    int r = 0, g = 0, b = 0;
};

// A colour as the database writes it: hexadecimal 00BBGGRR.
rgb colour_of(const std::string& text) {
    const unsigned long v = std::stoul(text, nullptr, 16);
    return {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF)};
}

double luminance(const rgb& c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(const rgb& a, const rgb& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A picture of the skin, rows from the top.
struct picture {
    int width = 0, height = 0;
    std::vector<rgb> pixels;
    const rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y % height * width + x % width)]; }
};

const picture& load_picture(const std::string& name) {
    static std::map<std::string, picture> loaded;
    auto [it, fresh] = loaded.try_emplace(name);
    if (!fresh) return it->second;
    std::ifstream in(skin / name, std::ios::binary);
    bitmap_data data;
    bool bottom_up = false;
    std::string error;
    if (!decode_bmp(in, data, bottom_up, error)) {
        ADD_FAILURE() << name << ": " << error;
        return it->second;
    }
    picture& p = it->second;
    p.width = data.width;
    p.height = data.height;
    const std::size_t stride = data.size / static_cast<std::uint32_t>(data.height);
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* row =
            data.pixels.get() + stride * static_cast<std::size_t>(bottom_up ? p.height - 1 - y : y);
        for (int x = 0; x < p.width; ++x) p.pixels.push_back({row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return p;
}

std::string value(const data_node& control, const std::string& path) {
    const data_node* node = control.find(path);
    return node ? node->value : std::string();
}

int number(const data_node& control, const std::string& path, int otherwise) {
    const std::string text = value(control, path);
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) ? std::stoi(text) : otherwise;
}

// The least contrast of `text` against the picture's pixels in the rows the label takes, from
// its left edge (the whole width when centred) to the control's right side, inside the frame.
double least_contrast(const data_node& control, const rgb& text) {
    const picture& p = load_picture(value(control, "File"));
    if (p.pixels.empty()) return 0;
    const int width = number(control, "Width", p.width), height = number(control, "Height", p.height);
    const int left = value(control, "Text.Center") == "true" ? 0 : number(control, "Text.X", 0);
    const int top = number(control, "Text.Y", 0), rows = number(control, "Text.Font.Size", 12);
    double least = 100;
    for (int y = std::max(top, 1); y < std::min(height - 1, top + rows); ++y)
        for (int x = std::max(left, 1); x < width - 1; ++x) least = std::min(least, contrast(text, p.at(x, y)));
    return least;
}

class skin_contrast : public ::testing::Test {
protected:
    skin_contrast() : cwd(skin) { database.load_file("zundb.txt"); }

    // The controls of a class: (name, node).
    std::vector<const data_node*> controls(const std::string& class_name) const {
        std::vector<const data_node*> found;
        if (const data_node* c = database.root()->find(class_name))
            for (const auto& child : c->children()) found.push_back(child.get());
        return found;
    }

    working_directory cwd;
    control_database database;
};

TEST_F(skin_contrast, every_label_on_a_picture_is_readable) {
    int checked = 0;
    for (const data_node* control : controls("Bitmap")) {
        const std::string colour = value(*control, "Text.Color");
        if (colour.empty() || value(*control, "File").empty()) continue;
        SCOPED_TRACE(control->name + " " + colour + " on " + value(*control, "File"));
        EXPECT_GE(least_contrast(*control, colour_of(colour)), 4.5);
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// The radio window named: its status and its address label were dark blue on dark green.
TEST_F(skin_contrast, the_radio_windows_status_and_address_label_are_readable) {
    for (const char* name : {"BM_NOTHING", "BM_RadioAddressLabel", "BM_RadioAddress"}) {
        SCOPED_TRACE(name);
        const data_node* control = database.root()->find(std::string("Bitmap.") + name);
        ASSERT_NE(control, nullptr);
        EXPECT_GE(least_contrast(*control, colour_of(value(*control, "Text.Color"))), 4.5);
    }
}

TEST_F(skin_contrast, list_texts_are_readable_on_their_tile) {
    for (const data_node* list : controls("ListView")) {
        const std::string tile = value(*list, "Background");
        const data_node* background = database.root()->find("Bitmap." + tile);
        if (tile.empty() || !background) continue;
        const picture& p = load_picture(value(*background, "File"));
        for (const char* colour_key : {"Font.Color", "Active.Color"}) {
            const std::string colour = value(*list, colour_key);
            if (colour.empty()) continue;
            SCOPED_TRACE(list->name + " " + colour_key + " " + colour);
            double least = 100;
            for (const rgb& pixel : p.pixels) least = std::min(least, contrast(colour_of(colour), pixel));
            EXPECT_GE(least, 4.5);
        }
    }
}

}  // namespace
}  // namespace orvix::test
