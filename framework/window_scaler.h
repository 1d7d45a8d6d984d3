#pragma once
// The window scaler: one change of a window's (or a splitter's, or a button bar's) size
// distributed over its controls, first along rows (the width change), then along columns
// (the height change). Built on its user's stack for one change and dropped afterwards.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace orvix {

class control;

class window_scaler {
public:
    window_scaler(std::int32_t dx, std::int32_t dy);

    void set_source(const std::string& name) { source = name; }
    void set_flag(std::int32_t flag) { final_flag = flag; }
    void set_split(std::int32_t x, std::int32_t y) { split_x = x, split_y = y; }
    void set_area(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void scale();

    // Scale modes read from a control's "Scale" and "Child".
    static int scale_mode(const control& c);

    std::map<std::int32_t, std::pair<control*, std::int32_t>> active;
    std::map<std::int32_t, std::multimap<std::int32_t, control*>> rows;
    std::string source;
    std::int32_t dx = 0, dy = 0;
    std::int32_t delta = 0;
    std::int32_t axis = 0;
    std::int32_t final_flag = 2;
    bool window_scope = false;
    bool area_valid = false;
    bool probing = false;
    std::int32_t area_left = 0, area_top = 0, area_right = 0, area_bottom = 0;
    std::int32_t split_x = 0, split_y = 0;
    std::int32_t growing_mode = 2;

private:
    void run_pass(bool trial);
    void collect();
    bool inside_area(const control& c) const;
    void row_pass(std::int32_t row, std::multimap<std::int32_t, control*>& members);
    void expire(std::int32_t row);
    void enter(std::multimap<std::int32_t, control*>& members);
    void grow(control& c);
    void shift(control& c);
    void finish_row(std::multimap<std::int32_t, control*>& members);
    void apply_scale_text(control& c);
    void apply_scale_item(control& c, const std::string& term);
    void apply_split(control& c);
    void write_back(control& c);

    std::int32_t& position(control& c) const;
    std::int32_t& size(control& c) const;
    std::int32_t end_across(const control& c) const;
    bool grows(const control& c) const;
};

}  // namespace orvix
