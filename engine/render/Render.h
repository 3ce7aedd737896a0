#pragma once
// What is drawn, as data: named meshes and materials, renderers, sprites, animators and particle
// effects. The desktop front end and the picture tools read these; game code only sets them.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// A shared mesh, referred to by name ("box", "plane", "cylinder", "capsule", or a model's name).
struct Mesh {
    std::string name;
    Bounds bounds{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};  // local bounds, for culling and pictures
};

// A shared material: a named colour and simple shading parameters.
struct Material {
    std::string name;
    Color color = Color::White();
    bool unlit = false;
};

using MeshRef = std::shared_ptr<const Mesh>;
using MaterialRef = std::shared_ptr<const Material>;

// Named assets, so level data can refer to meshes and materials by name.
class AssetLibrary {
public:
    static AssetLibrary& Instance();
    MeshRef AddMesh(Mesh mesh);
    MaterialRef AddMaterial(Material material);
    MeshRef FindMesh(const std::string& name) const;
    MaterialRef FindMaterial(const std::string& name) const;

private:
    std::map<std::string, MeshRef> m_Meshes;
    std::map<std::string, MaterialRef> m_Materials;
};

class MeshSource : public Component {
public:
    MeshRef mesh;
};

class Renderer : public Component {
public:
    std::vector<MaterialRef> materials;
    MaterialRef material() const { return materials.empty() ? nullptr : materials[0]; }
    void SetMaterial(MaterialRef m) {
        if (materials.empty()) materials.push_back(std::move(m));
        else materials[0] = std::move(m);
    }
    bool visible = true;  // drawn when enabled and visible
};

class MeshDraw : public Renderer {};

// A skinned model part; here it draws its mesh like a mesh renderer.
class SkinnedMeshDraw : public Renderer {
public:
    MeshRef mesh;
};

class SpriteRenderer : public Renderer {
public:
    std::string sprite;
    Color color = Color::White();
    Vector2 size{1, 1};
    bool flipX = false;
};

// Animation state machine as data: parameters, the state playing and when it began.
class Animator : public Component {
public:
    void SetBool(const std::string& name, bool v) { m_Bools[name] = v; }
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int v) { m_Ints[name] = v; }
    int GetInteger(const std::string& name) const;
    void SetFloat(const std::string& name, float v) { m_Floats[name] = v; }
    float GetFloat(const std::string& name) const;
    void SetTrigger(const std::string& name) { m_Triggers[name] = true; }
    void ResetTrigger(const std::string& name) { m_Triggers.erase(name); }
    bool IsTriggerSet(const std::string& name) const { return m_Triggers.count(name) > 0; }
    void Play(const std::string& state);
    const std::string& currentState() const { return m_State; }
    double stateStartTime() const { return m_StateStart; }

    // States a model offers; Play of another name logs a warning and is ignored.
    std::vector<std::string> states;

private:
    std::map<std::string, bool> m_Bools;
    std::map<std::string, int> m_Ints;
    std::map<std::string, float> m_Floats;
    std::map<std::string, bool> m_Triggers;
    std::string m_State;
    double m_StateStart = 0;
};

// A particle effect as data: start colour, playing flag and duration, and how its particles
// move (the front end draws them).
class ParticleSystem : public Component {
public:
    enum class Shape {
        Burst,     // thrown out from the centre and falling, fading over the duration
        Confetti,  // falling flakes of many colours over the area
        Rain,      // drops falling over the area
    };
    Color startColor = Color::White();
    float duration = 0.5f;
    bool loop = false;
    bool playOnAwake = true;
    Shape shape = Shape::Burst;
    int count = 18;
    float startSpeed = 2.5f;  // metres per second (bursts) or falling speed
    float startSize = 0.12f;  // metres
    Vector3 area{6, 0, 8};    // extent in x and z of confetti and rain
    void Play();
    void Stop() { m_Playing = false; }
    bool isPlaying() const;
    double startTime() const { return m_StartTime; }  // game time of the last Play

    void Awake() override {
        if (playOnAwake) Play();
    }

private:
    bool m_Playing = false;
    double m_StartTime = 0;
};

class ParticleSystemRenderer : public Renderer {};

}  // namespace engine
