// The parse step of an HTTP answer, shared by the threaded client and the browser's.
#include "engine/platform/Http.h"

namespace engine {

std::shared_ptr<const Json> ParseJsonAnswer(std::string_view body, int maxDepth) {
    bool tooDeep = false;
    // The callback sees each container as it starts (at its parent's depth); refusing one past
    // the depth keeps a body of nothing but "[" from building a tower of arrays.
    Json tree = Json::parse(
        body.begin(), body.end(),
        [&](int depth, Json::parse_event_t event, Json&) {
            if (depth >= maxDepth && (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start))
                tooDeep = true;
            return !tooDeep;
        },
        false);
    if (tooDeep || tree.is_discarded()) return nullptr;
    return std::make_shared<const Json>(std::move(tree));
}

}  // namespace engine
