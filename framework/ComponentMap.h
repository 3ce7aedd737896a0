#pragma once
// Components by object id with recycling: removed components go back to a pool and AddNew reuses
// them. The id caches are rebuilt only after a change.
#include <memory>
#include <stack>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tarn {

class IComponentMap {
public:
    virtual ~IComponentMap() = default;
    virtual const std::vector<int>& GetArrayObjID() = 0;
    virtual bool IsContain(int objID) const = 0;
    virtual void Remove(int objID) = 0;
    virtual void RemoveAll() = 0;
};

template <class TComponent>
class ComponentPool {
public:
    // A free component, or a new default-constructed one when none is free.
    std::unique_ptr<TComponent> Get() {
        if (m_Pool.empty()) return std::make_unique<TComponent>();
        auto c = std::move(m_Pool.top());
        m_Pool.pop();
        return c;
    }
    void Free(std::unique_ptr<TComponent> component) {
        if (component) m_Pool.push(std::move(component));
    }
    size_t freeCount() const { return m_Pool.size(); }

private:
    std::stack<std::unique_ptr<TComponent>> m_Pool;
};

template <class TComponent>
class ComponentMap : public IComponentMap {
public:
    TComponent* AddNew(int objID) {
        auto c = m_Pool.Get();
        TComponent* raw = c.get();
        Add(objID, std::move(c));
        return raw;
    }
    // An id already present is an error (std::invalid_argument); the map is unchanged.
    void Add(int objID, std::unique_ptr<TComponent> component) {
        if (m_Map.count(objID)) throw std::invalid_argument("An item with the same key has already been added: " + std::to_string(objID));
        m_Map.emplace(objID, std::move(component));
        m_Order.push_back(objID);
        MarkChanged();
    }
    // A missing id is an error (std::out_of_range).
    TComponent& Get(int objID) const {
        auto it = m_Map.find(objID);
        if (it == m_Map.end()) throw std::out_of_range("The given key was not present: " + std::to_string(objID));
        return *it->second;
    }
    bool IsContain(int objID) const override { return m_Map.count(objID) != 0; }
    void Remove(int objID) override {
        auto it = m_Map.find(objID);
        if (it == m_Map.end()) return;
        m_Pool.Free(std::move(it->second));
        m_Map.erase(it);
        std::erase(m_Order, objID);
        MarkChanged();
    }
    void RemoveAll() override {
        for (int id : GetListObjID()) m_Pool.Free(std::move(m_Map[id]));
        m_Map.clear();
        m_Order.clear();
        MarkChanged();
    }
    // Ids in the order they were added.
    const std::vector<int>& GetArrayObjID() override {
        if (m_IsArrayChanged) {
            m_ArrayObjID = m_Order;
            m_IsArrayChanged = false;
        }
        return m_ArrayObjID;
    }
    const std::vector<int>& GetListObjID() {
        if (m_IsListChanged) {
            m_ListObjID.assign(m_Order.begin(), m_Order.end());
            m_IsListChanged = false;
        }
        return m_ListObjID;
    }
    size_t size() const { return m_Map.size(); }
    ComponentPool<TComponent>& pool() { return m_Pool; }

private:
    void MarkChanged() { m_IsArrayChanged = m_IsListChanged = true; }

    std::unordered_map<int, std::unique_ptr<TComponent>> m_Map;
    std::vector<int> m_Order;  // enumeration order of the map: insertion order
    std::vector<int> m_ArrayObjID;
    std::vector<int> m_ListObjID;
    bool m_IsArrayChanged = true;
    bool m_IsListChanged = true;
    ComponentPool<TComponent> m_Pool;
};

}  // namespace Tarn
