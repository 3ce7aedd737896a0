/*
 * Searches depth first over one shared position that is changed and put back in place. Try flips a
 * pin, joins the first pair of crowds the open edges connect, and lets IsGameOver decide between
 * recording the result and recursing with one more step. Before the next pin it undoes the join
 * and the flip. Results and remembered positions build up in members that Run does not reset, so a
 * new search needs a fresh object.
 */
#pragma once
// The solution search written the plain way — text keys for positions, a graph walk for every
// pair of crowds — with none of the solver's caches. The solver must give the same counts; its
// tests and its benchmark compare against this one.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "procedural/Solver.h"

namespace Tarn {

class PlainSearch {
public:
    // Keeps a reference to the graph, which must outlive this object. The numbers need one entry
    // per node and listPinB one per pin, since both are indexed without a check.
    PlainSearch(const DataGraph& g, std::vector<int> numbers, int maxTry, int maxStep)
        : m_G(g), m_Nodes(std::move(numbers)), m_MaxTry(maxTry), m_MaxStep(maxStep) {
        m_Edges.assign(g.listEdge.size(), false);
        m_Pins.assign(g.listPinA.size(), true);
        m_Visit.assign(g.listNode.size(), false);
        // Pins start true, so A-side edges are open and B-side edges shut; where pins share an
        // edge, the later pin decides.
        for (int p = 1; p <= g.GetPinCount(); ++p) SetPin(p, true);
    }

    SolveResult Run() {
        std::vector<int> steps;
        Try(steps, 0);
        return m_R;
    }

private:
    // Opens one side of the pin's edges and shuts the other. Edge numbers start at 1, and a slot
    // holding 0 is unused.
    void SetPin(int pin, bool state) {
        m_Pins[pin - 1] = state;
        const auto& open = state ? m_G.listPinA[pin - 1] : m_G.listPinB[pin - 1];
        const auto& shut = state ? m_G.listPinB[pin - 1] : m_G.listPinA[pin - 1];
        int o[3] = {open.x, open.y, open.z}, s[3] = {shut.x, shut.y, shut.z};
        for (int i = 0; i < 3; ++i) {
            if (s[i] > 0) m_Edges[s[i] - 1] = false;
            if (o[i] > 0) m_Edges[o[i] - 1] = true;
        }
    }
    // Sizes add up and the mover's sign stays: 5 moving onto -3 leaves 8, and -4 moving onto 3
    // leaves -7.
    void SetMove(int from, int to) {
        int a = m_Nodes[from - 1], b = m_Nodes[to - 1];
        m_Nodes[from - 1] = 0;
        m_Nodes[to - 1] = (std::abs(a) + std::abs(b)) * (a >= 0 ? 1 : -1);
    }
    // m_Visit must be cleared before the outer call, or marks from the previous pair would cut the
    // walk short. Within one walk the marks stop it from circling a loop of edges.
    bool IsNodeConnect(int a, int b) {
        if (m_Visit[a - 1]) return false;
        m_Visit[a - 1] = true;
        for (int j = 1; j <= m_G.GetEdgeCount(); ++j) {
            if (!m_Edges[j - 1]) continue;
            int o = DataGraph::GetNodeConnect(m_G.listEdge[j - 1], a);
            if (o > 0 && (o == b || IsNodeConnect(o, b))) return true;
        }
        return false;
    }
    // Positive numbers are the player's, negative ones the enemy's. One player crowd and no enemy
    // is a win; several player crowds and no enemy is over but not won. Play goes on while the
    // smallest enemy is no bigger than all player crowds together: 2 and 3 go on against -5 but
    // have lost against -6.
    bool IsGameOver(bool& win) const {
        win = false;
        int p = 0, q = 0, s = 0, m = INT_MAX;
        for (int v : m_Nodes) {
            if (v > 0) {
                ++p;
                s += v;
            } else if (v < 0) {
                ++q;
                m = std::min(m, -v);
            }
        }
        if (p > 0 && q == 0) return (win = p == 1);
        if (p > 0 && q > 0 && m <= s) return false;
        return true;
    }
    // The position as text: one character per pin, then each crowd's number and a comma.
    std::string StateText() const {
        std::string key;
        key.reserve(m_Pins.size() + m_Nodes.size() * 4);
        for (bool p : m_Pins) key += p ? '1' : '0';
        key += '|';
        for (int v : m_Nodes) {
            key += std::to_string(v);
            key += ',';
        }
        return key;
    }

    void Try(std::vector<int>& steps, int difficult) {
        const int n = static_cast<int>(steps.size());
        if (!(n < m_MaxStep && n <= m_R.minSolutionStep && m_R.countTry < m_MaxTry)) return;
        ++m_R.countTry;
        const int pins = m_G.GetPinCount();
        // Counts the flips on the current path that joined nothing, consecutive or not.
        if (m_EmptyMoves >= pins) return;
        std::string key = StateText();
        auto it = m_Dict.find(key);
        // A position seen earlier in fewer steps is dropped, but one seen in equally many is
        // searched again, so that equally short solutions by another route are still counted.
        if (it != m_Dict.end() && it->second < n) return;
        m_Dict[key] = n;
        for (int p = 1; p <= pins; ++p) {
            const bool s = m_Pins[p - 1];
            steps.push_back(p);
            SetPin(p, !s);
            int from = 0, to = 0;
            const int nodes = m_G.GetNodeCount();
            // At most one pair joins per flip: the lowest connected a, with the lowest b above it.
            for (int a = 1; a <= nodes && !from; ++a) {
                if (m_Nodes[a - 1] == 0) continue;
                for (int b = a + 1; b <= nodes; ++b) {
                    if (m_Nodes[b - 1] == 0) continue;
                    m_Visit.assign(m_Visit.size(), false);
                    if (IsNodeConnect(a, b)) {
                        from = a;
                        to = b;
                        break;
                    }
                }
            }
            int a = 0, b = 0, cost = 2;
            if (from) {
                a = m_Nodes[from - 1];
                b = m_Nodes[to - 1];
                // The smaller number ends up with the bigger crowd's sign because the bigger one
                // moves. On equal sizes the enemy moves, so 4 against -4 leaves -8.
                if (std::abs(a) > std::abs(b)) SetMove(from, to);
                else if (std::abs(a) < std::abs(b)) SetMove(to, from);
                else if ((a > 0) - (a < 0) > (b > 0) - (b < 0)) SetMove(to, from);
                else SetMove(from, to);
                // A join costs 1 when the two numbers sum to zero or more; otherwise it costs 2,
                // like a flip that joins nothing.
                cost = a + b >= 0 ? 1 : 2;
            } else {
                ++m_EmptyMoves;
            }
            const int d = difficult + cost;
            bool win = false;
            if (!IsGameOver(win)) {
                Try(steps, d);
            } else if (!win) {
                // Losses within the first three flips do not count as fails.
                if (steps.size() > 3) ++m_R.countFail;
            } else {
                const int c = static_cast<int>(steps.size());
                std::string text = "[";
                for (size_t i = 0; i < steps.size(); ++i) {
                    if (i) text += ',';
                    text += std::to_string(steps[i]);
                }
                text += ']';
                if (c < m_R.minSolutionStep) {
                    m_R.minSolutionStep = c;
                    m_R.minSolution = text;
                    m_R.minDifficult = d;
                    m_R.minSolutionCount = 1;
                } else if (c == m_R.minSolutionStep) {
                    if (d < m_R.minDifficult) {
                        m_R.minSolution = text;
                        m_R.minDifficult = d;
                    }
                    ++m_R.minSolutionCount;
                }
            }
            // A join writes two nodes and no others, so these saved numbers are enough to restore
            // the crowds.
            if (from) {
                m_Nodes[from - 1] = a;
                m_Nodes[to - 1] = b;
            } else {
                --m_EmptyMoves;
            }
            SetPin(p, s);
            steps.pop_back();
        }
    }

    const DataGraph& m_G;
    std::vector<bool> m_Edges, m_Pins, m_Visit;
    std::vector<int> m_Nodes;
    std::unordered_map<std::string, int> m_Dict;
    const int m_MaxTry, m_MaxStep;
    int m_EmptyMoves = 0;
    SolveResult m_R;
};

}  // namespace Tarn
