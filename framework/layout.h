#pragma once
// Layout expressions: a Window control places and sizes itself from "Layout." expressions
// over the geometry of other live controls. Built on the caller's stack for one control and
// dropped after one `apply`. Main thread only.
#include <cstdint>
#include <string>

namespace orvix {

class control;

class layout {
public:
    explicit layout(control& laid_out) : target(&laid_out) {}

    // The whole layout of the control; nothing at all while "UseLayout" is empty.
    void apply();
    // The expression's items, left to right, into the current field.
    void eval();
    void eval_term(const std::string& term);
    void assign(std::int32_t value);
    // The Window control the control lives in (a Window control is its own); null when none.
    control* parent_window();
    void scale_to_parent();
    void scale_to_window();

    // 0 X, 1 Y, 2 Width, 3 Height, 4 right edge, 5 bottom edge.
    std::int32_t field_index = 0;
    control* target;
    control* parent = nullptr;
    std::string expression;
};

}  // namespace orvix
