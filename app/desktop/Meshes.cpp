/*
 * Generates the six primitive meshes in code, on first use, and keeps them in one constant table
 * for the rest of the program. Flat shapes are made of quads, round ones by turning a profile
 * about the y axis. Lookups by name go through Find, and the references they give stay valid, so
 * callers may use a mesh's address as its identity.
 */
#include "app/desktop/Meshes.h"

#include <cctype>
#include <cmath>
#include <map>

namespace Tarn::Desktop {
namespace {

using engine::Vector3;

// Gives the quad four vertices of its own, so neighbouring faces share no normals and edges stay
// sharp. The corners must follow the outline in order, because the triangles are a, b, c and a, c,
// d.
void AddQuad(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
    auto base = static_cast<unsigned>(m.vertices.size());
    for (Vector3 p : {a, b, c, d}) m.vertices.push_back({p, n});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

MeshData MakeBox() {
    MeshData m{"box", {}, {}};
    const float h = 0.5f;
    AddQuad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    AddQuad(m, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-1, 0, 0});
    AddQuad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    AddQuad(m, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {0, -1, 0});
    AddQuad(m, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h}, {0, 0, 1});
    AddQuad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    return m;
}

MeshData MakePlane() {
    MeshData m{"plane", {}, {}};
    AddQuad(m, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
    return m;
}

MeshData MakeQuad() {
    MeshData m{"quad", {}, {}};
    // Faces -z, towards a camera that looks along +z at it.
    AddQuad(m, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1});
    return m;
}

// A surface of revolution about y: rings of (radius, y, normal radial part, normal y part).
struct Ring {
    float r, y, nr, ny;
};

// Joins neighbouring rings with two triangles per segment. List rings from bottom to top: the
// reverse order would turn the winding inward, which matters when faces are culled.
MeshData Revolve(std::string name, const std::vector<Ring>& rings, int segments) {
    MeshData m{std::move(name), {}, {}};
    for (const Ring& ring : rings)
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * engine::kPi * s / segments, c = std::cos(a), sn = std::sin(a);
            m.vertices.push_back({{ring.r * c, ring.y, ring.r * sn}, Vector3{ring.nr * c, ring.ny, ring.nr * sn}.Normalized()});
        }
    auto stride = static_cast<unsigned>(segments + 1);
    for (unsigned i = 0; i + 1 < rings.size(); ++i)
        for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s) {
            // a and b are neighbours on this ring, c and d the ones at the same angles on the
            // next.
            unsigned a = i * stride + s, b = a + 1, c = a + stride, d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

// The rim gets new vertices with the cap's normal; sharing the side's would shade the edge as if
// it were rounded.
void AddDisc(MeshData& m, float y, float r, float ny, int segments) {
    auto centre = static_cast<unsigned>(m.vertices.size());
    m.vertices.push_back({{0, y, 0}, {0, ny, 0}});
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * engine::kPi * s / segments;
        m.vertices.push_back({{r * std::cos(a), y, r * std::sin(a)}, {0, ny, 0}});
    }
    for (unsigned s = 0; s < static_cast<unsigned>(segments); ++s)
        m.indices.insert(m.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
}

MeshData MakeCylinder() {
    const int seg = 24;
    // Two rings with outward normals form the side, radius 0.5 and y from -1 to 1; the discs close
    // the ends.
    MeshData m = Revolve("cylinder", {{0.5f, -1, 1, 0}, {0.5f, 1, 1, 0}}, seg);
    AddDisc(m, 1, 0.5f, 1, seg);
    AddDisc(m, -1, 0.5f, -1, seg);
    return m;
}

// Hemispheres of radius r centred at ±offset, joined by a straight band when offset > 0.
MeshData MakeRounded(std::string name, float r, float offset, int stacks, int segments) {
    std::vector<Ring> rings;
    for (int i = 0; i <= stacks; ++i) {  // bottom pole to equator
        float phi = -engine::kPi / 2 + (engine::kPi / 2) * i / stacks;
        rings.push_back({r * std::cos(phi), -offset + r * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    // Without an offset both halves share the equator, so the second loop skips it: the sphere has
    // 9 + 8 = 17 rings. The capsule keeps both equators, 7 + 7 = 14 rings, and the gap between
    // them becomes the straight band.
    for (int i = offset > 0 ? 0 : 1; i <= stacks; ++i) {  // equator to top pole
        float phi = (engine::kPi / 2) * i / stacks;
        rings.push_back({r * std::cos(phi), offset + r * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    return Revolve(std::move(name), rings, segments);
}

// Built once, on the first call. Map entries do not move and the table is constant, so pointers
// into it stay good.
const std::map<std::string, MeshData>& All() {
    static const std::map<std::string, MeshData> meshes = [] {
        std::map<std::string, MeshData> m;
        for (MeshData d : {MakeBox(), MakePlane(), MakeQuad(), MakeCylinder(), MakeRounded("capsule", 0.5f, 0.5f, 6, 16),
                           MakeRounded("sphere", 0.5f, 0, 8, 20)})
            m.emplace(d.name, std::move(d));
        return m;
    }();
    return meshes;
}

// Names are matched without regard to case; "cube" is the box.
const MeshData* Find(const std::string& name) {
    std::string key = name;
    // std::tolower is undefined for negative values other than EOF, hence the cast through
    // unsigned char.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == "cube") key = "box";
    auto& all = All();
    auto it = all.find(key);
    return it != all.end() ? &it->second : nullptr;
}

}  // namespace

// An unknown name gives the box instead of an error; use IsPrimitiveName to tell the two apart.
const MeshData& PrimitiveMesh(const std::string& name) {
    const MeshData* m = Find(name);
    return m ? *m : All().at("box");
}

bool IsPrimitiveName(const std::string& name) { return Find(name) != nullptr; }

// Names come in the map's alphabetical order. The alias "cube" is not among them, so a caller that
// walks the list meets each mesh once.
const std::vector<std::string>& PrimitiveNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (auto& [k, v] : All()) n.push_back(k);
        return n;
    }();
    return names;
}

}  // namespace Tarn::Desktop
