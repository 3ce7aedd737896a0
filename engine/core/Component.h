#pragma once
#include "engine/core/Object.h"

namespace engine {

class Entity;
class Transform;
class Collider;
struct PointerEventData;

// A piece of behaviour on a Entity. The engine calls the virtuals below; game code never
// calls them directly.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    Entity* entity() const { return m_Entity; }
    Transform& transform() const;

    // Own switch of this component; it runs only while enabled and its object is active.
    bool enabled() const { return m_Enabled; }
    void set_enabled(bool e);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnOverlapBegin(Collider& other) {}
    virtual void OnPointerDown(const PointerEventData& data) {}

private:
    friend class Entity;
    friend class Runtime;
    void AttachTo(Entity* go) { m_Entity = go; }
    void Activate();    // object became active in hierarchy (or component enabled while active)
    void Deactivate();  // the reverse

    Entity* m_Entity = nullptr;
    bool m_Enabled = true;
    bool m_Awoken = false;
    bool m_Running = false;  // OnEnable called and not yet OnDisable
    bool m_Started = false;
    int m_RuntimeSlot = -1;
};

}  // namespace engine
