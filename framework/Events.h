#pragma once
// The lifecycle and event interfaces the dispatcher talks to, and the record every event carries.
#include <any>
#include <functional>
#include <string>

#include "engine/core/Object.h"

namespace Tarn {

// Who raised an event and up to five event-specific arguments; copied by value. The sender is a
// checked reference (it reads null once the object is gone, which matters for delayed events);
// the arguments are untyped (std::any, empty = null).
struct EventParam {
    engine::Ref<engine::Object> sender;
    std::any p0, p1, p2, p3, p4;

    EventParam() = default;
    explicit EventParam(engine::Object* sender) : sender(sender) {}
    EventParam(engine::Object* sender, std::any p0) : sender(sender), p0(std::move(p0)) {}
    EventParam(engine::Object* sender, std::any p0, std::any p1)
        : sender(sender), p0(std::move(p0)), p1(std::move(p1)) {}
    EventParam(engine::Object* sender, std::any p0, std::any p1, std::any p2)
        : sender(sender), p0(std::move(p0)), p1(std::move(p1)), p2(std::move(p2)) {}
    EventParam(engine::Object* sender, std::any p0, std::any p1, std::any p2, std::any p3)
        : sender(sender), p0(std::move(p0)), p1(std::move(p1)), p2(std::move(p2)), p3(std::move(p3)) {}
    EventParam(engine::Object* sender, std::any p0, std::any p1, std::any p2, std::any p3, std::any p4)
        : sender(sender), p0(std::move(p0)), p1(std::move(p1)), p2(std::move(p2)), p3(std::move(p3)),
          p4(std::move(p4)) {}
};

class IEventBehaviour {
public:
    virtual ~IEventBehaviour() = default;
    // Whether the behaviour's own object is active in itself (its own flag, not its parents').
    virtual bool IsActive() = 0;
};

class IEventAwake : public virtual IEventBehaviour {
public:
    virtual void BehaviourAwake() = 0;
};
class IEventStart : public virtual IEventBehaviour {
public:
    virtual void BehaviourStart() = 0;
};
class IEventUpdate : public virtual IEventBehaviour {
public:
    virtual void BehaviourUpdate(float deltaTime) = 0;
};
class IEventFixedUpdate : public virtual IEventBehaviour {
public:
    virtual void BehaviourFixedUpdate(float deltaTime) = 0;
};
class IEventLateUpdate : public virtual IEventBehaviour {
public:
    virtual void BehaviourLateUpdate(float deltaTime) = 0;
};
class IEventPauseApp : public virtual IEventBehaviour {
public:
    virtual void BehaviourPauseApp(bool isPause) = 0;
};
class IEventQuitApp : public virtual IEventBehaviour {
public:
    virtual void BehaviourQuitApp() = 0;
};
class IEventListener : public virtual IEventBehaviour {
public:
    virtual void OnEventRaise(const std::string& gameEvent, const EventParam& param) = 0;
};

class IController {
public:
    virtual ~IController() = default;
    // Called once when the dispatcher finds the controller; it registers itself in Controllers.
    virtual void LocateController() = 0;
};

class IGroup {
public:
    virtual ~IGroup() = default;
    // Called once when the dispatcher locates groups; the group registers itself in Pool.
    virtual void LocateGroup() = 0;
};

// The consent screen the dispatcher waits for before any controller starts. The services layer's
// consent controller implements it (it fetches the services configuration itself); the dispatcher
// only needs to know when consent is settled.
class IConsentGate {
public:
    virtual ~IConsentGate() = default;
    virtual void StartGetConsent(std::function<void()> onGetDone) = 0;
};

}  // namespace Tarn
