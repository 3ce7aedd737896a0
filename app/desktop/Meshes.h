#pragma once
// Built-in primitive meshes by name, shared by the GL and the software renderers. Sizes follow the
// usual engine primitives: box 1×1×1; plane 10×10 in x/z facing up; quad 1×1 in x/y; cylinder
// and capsule 2 high with radius 0.5; sphere radius 0.5. All are centred on the origin.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace Tarn::Desktop {

struct MeshVertex {
    engine::Vector3 position;
    engine::Vector3 normal;
};

struct MeshData {
    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<unsigned> indices;  // triangles
};

// The primitive of that name (any case; "cube" is the box); any other name gets the box.
const MeshData& PrimitiveMesh(const std::string& name);
// Whether the name is one of the built-in primitives.
bool IsPrimitiveName(const std::string& name);
// Every primitive's name, in a fixed order (for GPU upload).
const std::vector<std::string>& PrimitiveNames();

}  // namespace Tarn::Desktop
