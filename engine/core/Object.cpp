/*
 * Gives each object the next id from one process-wide counter and a life cell that destruction
 * nulls.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<int> g_NextId{1};
}

Object::Object() : Object(std::string()) {}
Object::Object(std::string name)
    : m_Self(std::make_shared<Object*>(this)), m_Name(std::move(name)), m_Id(g_NextId++) {}
Object::~Object() { MarkDead(); }

}  // namespace engine
