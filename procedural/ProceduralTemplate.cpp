/*
 * Fills a level's fields from a JSON object in one pass over its members, choosing the field by
 * member name and converting through small helpers that check type and shape. A bad member ends in
 * Fail, whose exception carries that member's name. The graph and the node numbers also have a
 * text form, which is parsed only after the pass, once it is known whether the structured form was
 * there. Fields are written as members are met, so a throw leaves the level partly filled.
 */
#include "procedural/ProceduralTemplate.h"

#include <cmath>
#include <limits>

namespace Tarn {

namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& field, const std::string& why) { throw TemplateError(field + ": " + why); }

// The range is checked on the 64-bit value before narrowing, so 2147483648 is refused instead of
// wrapping to a negative int. A number written as 3.0 is a float to the parser and is refused too.
int ToInt(const json& v, const std::string& field) {
    if (!v.is_number_integer()) Fail(field, "expects an integer");
    auto x = v.get<long long>();
    if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max()) Fail(field, "out of 32-bit range");
    return static_cast<int>(x);
}

float ToFloat(const json& v, const std::string& field) {
    if (!v.is_number()) Fail(field, "expects a number");
    return v.get<float>();
}

// The element's index goes into the reported name, so a bad third entry of listRoom shows up as
// listRoom[2].
std::vector<int> ToIntList(const json& v, const std::string& field) {
    if (!v.is_array()) Fail(field, "expects an array of integers");
    std::vector<int> out;
    for (size_t i = 0; i < v.size(); ++i) out.push_back(ToInt(v[i], field + "[" + std::to_string(i) + "]"));
    return out;
}

std::vector<std::string> ToStringList(const json& v, const std::string& field) {
    if (!v.is_array()) Fail(field, "expects an array of strings");
    std::vector<std::string> out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_string()) Fail(field + "[" + std::to_string(i) + "]", "expects a string");
        out.push_back(v[i].get<std::string>());
    }
    return out;
}

// Either half may be absent and then keeps its value: {"x": 3} changes x alone. Other keys inside
// the object are neither used nor reported.
template <class T, class Conv>
void Pair(const json& v, const std::string& field, T& x, T& y, Conv conv) {
    if (!v.is_object()) Fail(field, "expects an object {\"x\", \"y\"}");
    if (auto it = v.find("x"); it != v.end()) x = conv(*it, field + ".x");
    if (auto it = v.find("y"); it != v.end()) y = conv(*it, field + ".y");
}

}  // namespace

std::vector<std::string> LoadProceduralTemplate(const json& j, ProceduralLevel& L) {
    if (!j.is_object()) throw TemplateError("template: expects a JSON object");
    std::vector<std::string> unknown;
    bool hasGraph = false, hasNumbers = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        auto str = [&](std::string& out) {
            if (!v.is_string()) Fail(k, "expects a string");
            out = v.get<std::string>();
        };
        auto boolean = [&](bool& out) {
            if (!v.is_boolean()) Fail(k, "expects true or false");
            out = v.get<bool>();
        };
        if (k == "jsonGraph") str(L.jsonGraph);
        else if (k == "dataGraph") {
            // The parser's invalid_argument is turned into a TemplateError, so the caller gets the
            // member's name along with the parser's message.
            try {
                L.dataGraph = DataGraphFromJsonValue(v);
            } catch (const std::invalid_argument& e) {
                Fail("dataGraph", e.what());
            }
            hasGraph = true;
        } else if (k == "manualLevelHard") L.manualLevelHard = ToFloat(v, k);
        else if (k == "jsonNumberInRoom") str(L.jsonNumberInRoom);
        else if (k == "levelNumberInRoom") {
            L.levelNumberInRoom = ToIntList(v, k);
            // An empty array counts as present too, so jsonNumberInRoom is then stored but not
            // parsed.
            hasNumbers = true;
        } else if (k == "maxTryCount") L.maxTryCount = ToInt(v, k);
        else if (k == "maxStepCount") L.maxStepCount = ToInt(v, k);
        else if (k == "countTry") L.countTry = ToInt(v, k);
        else if (k == "countFail") L.countFail = ToInt(v, k);
        else if (k == "minSolutionStep") L.minSolutionStep = ToInt(v, k);
        else if (k == "minSolution") str(L.minSolution);
        else if (k == "minDifficult") L.minDifficult = ToInt(v, k);
        else if (k == "minSolutionCount") L.minSolutionCount = ToInt(v, k);
        else if (k == "isLogSolve") boolean(L.isLogSolve);
        else if (k == "listRoom") L.listRoom = ToIntList(v, k);
        else if (k == "countTry2") L.countTry2 = ToInt(v, k);
        else if (k == "limitTotal") L.limitTotal = ToInt(v, k);
        else if (k == "limitUnder") Pair(v, k, L.limitUnder.x, L.limitUnder.y, ToInt);
        else if (k == "limitOver") Pair(v, k, L.limitOver.x, L.limitOver.y, ToInt);
        else if (k == "numberOverRoom") L.numberOverRoom = ToInt(v, k);
        else if (k == "limitFeedRoom") L.limitFeedRoom = ToInt(v, k);
        else if (k == "countListNumber") L.countListNumber = ToInt(v, k);
        else if (k == "isListAndSolve") boolean(L.isListAndSolve);
        else if (k == "limitDifficult") Pair(v, k, L.limitDifficult.x, L.limitDifficult.y, ToFloat);
        else if (k == "listProcedural") L.listProcedural = ToStringList(v, k);
        else if (k == "listProceduralTemp") L.listProceduralTemp = ToStringList(v, k);
        else unknown.push_back(k);
    }
    // The test reads the field, not the JSON member, so text already in the level before the call
    // is parsed as well. When both forms are given, dataGraph wins and the text is kept without
    // being compared.
    if (!hasGraph && !L.jsonGraph.empty()) {
        try {
            L.dataGraph = DataGraphFromJsonText(L.jsonGraph);
        } catch (const std::invalid_argument& e) {
            Fail("jsonGraph", e.what());
        }
    }
    if (!hasNumbers && !L.jsonNumberInRoom.empty()) {
        try {
            L.levelNumberInRoom = JsonToIntList(L.jsonNumberInRoom);
        } catch (const std::invalid_argument& e) {
            Fail("jsonNumberInRoom", e.what());
        }
    }
    return unknown;
}

}  // namespace Tarn
