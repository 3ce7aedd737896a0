#pragma once
// Shared fixtures of the generator tests: graphs built from short literals and a log recorder.
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "procedural/DataGraph.h"

namespace tarn_test {

inline Tarn::DataGraph MakeGraph(std::vector<int> nodes, std::vector<Tarn::Vector2Int> edges,
                                 std::vector<Tarn::Vector3Int> pinA, std::vector<Tarn::Vector3Int> pinB) {
    Tarn::DataGraph g;
    g.listNode = std::move(nodes);
    g.listEdge = std::move(edges);
    g.listPinA = std::move(pinA);
    g.listPinB = std::move(pinB);
    return g;
}

// The three-room example: 3 | -2 | -4 in a row, pin 1 opens the left passage, pin 2 the right.
inline Tarn::DataGraph ThreeRooms() {
    return MakeGraph({5, 5, 5}, {{1, 2}, {2, 3}}, {{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {2, 0, 0}});
}

// Records info lines written to the log while alive (and keeps them off stderr).
class LogRecorder {
public:
    LogRecorder() {
        engine::Log::SetSink([](engine::LogType, const std::string&) {});
        m_Id = engine::Log::AddListener([this](const std::string& m, const std::string&, engine::LogType) {
            std::lock_guard lock(m_Mutex);
            m_Lines.push_back(m);
        });
    }
    ~LogRecorder() {
        engine::Log::RemoveListener(m_Id);
        engine::Log::SetSink(nullptr);
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(m_Mutex);
        return m_Lines;
    }
    std::vector<std::string> Starting(const std::string& prefix) {
        std::vector<std::string> out;
        for (auto& l : Lines())
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
    int m_Id = 0;
};

}  // namespace tarn_test
