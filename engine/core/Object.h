#pragma once
// Base of everything the scene owns. Holders keep Ref<T>s, which turn false once the object is
// destroyed, instead of raw pointers that would dangle.
#include <memory>
#include <string>
#include <utility>

namespace engine {

class Object {
public:
    Object();
    explicit Object(std::string name);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int ObjectId() const { return m_Id; }
    const std::string& name() const { return m_Name; }
    void set_name(std::string n) { m_Name = std::move(n); }

    // Shared cell that points at this object while it lives and at null afterwards.
    const std::shared_ptr<Object*>& LifeCell() const { return m_Self; }

protected:
    friend class Entity;
    void MarkDead() { *m_Self = nullptr; }

private:
    std::shared_ptr<Object*> m_Self;
    std::string m_Name;
    int m_Id;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : m_Cell(p ? static_cast<const Object*>(p)->LifeCell() : nullptr), m_Ptr(p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : m_Cell(o.cell()), m_Ptr(o.get()) {}

    T* get() const { return (m_Cell && *m_Cell) ? m_Ptr : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { m_Cell.reset(); m_Ptr = nullptr; }
    const std::shared_ptr<Object*>& cell() const { return m_Cell; }

private:
    std::shared_ptr<Object*> m_Cell;
    T* m_Ptr = nullptr;
};

}  // namespace engine
