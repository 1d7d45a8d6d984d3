#pragma once
// A model whose entries a script supplies. The ScriptedLister makes one with its script
// control; the model runs that control's actions "Count" and "Get" as property writes and
// reads the answers the script leaves in the control's "Count" and "Model" properties.
//
// Protocol with the script control:
//   "Count"      the script stores the number of entries (decimal) during its "Count" action;
//   "GetAddress" the model stores the address of the asked entry before each "Get";
//   "Model"      the script stores one child per field of the asked entry during "Get".
// The values the model writes ("0" and the index) start the actions without being stored.
#include <map>
#include <string>

#include "models/model.h"

namespace orvix {

class control;

class scripted_model : public model {
public:
    // Builds all entries at once; a null control gives a model without entries.
    explicit scripted_model(control* script_control);

    // Asks the script again for all entries.
    void refresh();

    std::int32_t script_count();
    std::map<std::string, std::string> fetch_entry(std::int32_t index, const std::string& address);
    // Makes the entry nodes below `parent` and inserts their addresses at `position`.
    void build_nodes(data_node& parent, std::size_t position, bool clear);

    std::string text() override;
    std::string icon() override;
    void first() override;
    // at_end, next, go_to, count, level, set and get are the shared ones.

    control* script_control;

private:
    // Runs an action of the script control without storing the written value.
    void run_action(const std::string& property, const std::string& value);
};

}  // namespace orvix
