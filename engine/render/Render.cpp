/*
 * Registers assets by name and stamps animator states and particle effects with their start times.
 * Adding a name already in use replaces the library's entry, while holders of the old reference
 * keep the old asset. Times come from the current runtime, or are 0 without one.
 */
#include "engine/render/Render.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

AssetLibrary& AssetLibrary::Instance() {
    static AssetLibrary lib;
    return lib;
}

MeshRef AssetLibrary::AddMesh(Mesh mesh) {
    auto ref = std::make_shared<const Mesh>(std::move(mesh));
    // The key is read from the new shared object, since the argument has been moved from.
    m_Meshes[ref->name] = ref;
    return ref;
}

MaterialRef AssetLibrary::AddMaterial(Material material) {
    auto ref = std::make_shared<const Material>(std::move(material));
    m_Materials[ref->name] = ref;
    return ref;
}

MeshRef AssetLibrary::FindMesh(const std::string& name) const {
    auto it = m_Meshes.find(name);
    return it == m_Meshes.end() ? nullptr : it->second;
}

MaterialRef AssetLibrary::FindMaterial(const std::string& name) const {
    auto it = m_Materials.find(name);
    return it == m_Materials.end() ? nullptr : it->second;
}

bool Animator::GetBool(const std::string& name) const {
    auto it = m_Bools.find(name);
    return it != m_Bools.end() && it->second;
}

int Animator::GetInteger(const std::string& name) const {
    auto it = m_Ints.find(name);
    return it == m_Ints.end() ? 0 : it->second;
}

float Animator::GetFloat(const std::string& name) const {
    auto it = m_Floats.find(name);
    return it == m_Floats.end() ? 0.0f : it->second;
}

void Animator::Play(const std::string& state) {
    // An empty list accepts every name. A refused name leaves the current state and its start time
    // untouched.
    if (!states.empty() && std::find(states.begin(), states.end(), state) == states.end()) {
        Log::Warning("Animator: no state named " + state);
        return;
    }
    m_State = state;
    Runtime* rt = Runtime::Current();
    m_StateStart = rt ? rt->time : 0.0;
}

void ParticleSystem::Play() {
    m_Playing = true;
    Runtime* rt = Runtime::Current();
    m_StartTime = rt ? rt->time : 0.0;
}

bool ParticleSystem::isPlaying() const {
    if (!m_Playing) return false;
    if (loop) return true;
    Runtime* rt = Runtime::Current();
    // An effect of 0.5 s started at 2.0 stops counting as playing at 2.5, though m_Playing stays
    // true. With no runtime there is no clock, so it plays until Stop.
    return !rt || rt->time - m_StartTime < duration;
}

}  // namespace engine
