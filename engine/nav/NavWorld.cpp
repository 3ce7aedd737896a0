/*
 * Rasterises floor and walls with Recast into stored tile layers, then makes a Detour mesh from
 * them that obstacles carve layer by layer. Obstacle edits only mark places dirty; path queries,
 * GoTo, Warp and Update flush them first, so a batch of edits costs one rebuild of the layers it
 * touches. Agents live in slots that outlast the mesh: SnapshotAgents saves their positions before
 * a teardown and PlaceAgent enters them into the next crowd. Disabling drops mesh, query and crowd
 * but keeps the layers, so enabling needs no rasterising.
 */
#include "engine/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"

namespace engine {
namespace {

// The single polygon flag in use: SetPolyFlags grants it, and both the query filter and the crowd
// filter demand it.
constexpr unsigned short kFlagWalk = 1;
// StoreLayers drops layers beyond this count, and SnapInside sizes its tile array by it.
constexpr int kMaxLayersPerTile = 8;
// Must be at least 2, because UpdateLayer needs a slot to overwrite other than the one on the
// mesh.
constexpr int kKeptBuilds = 4;
constexpr float kMaxSimplificationError = 1.3f;  // cells a contour may stray from the cell edges

// Tile-build scratch memory: one bump buffer, with heap blocks for anything that overflows it.
struct LinearAllocator final : dtTileCacheAlloc {
    // Not resized after construction, since alloc hands out pointers into it.
    std::vector<unsigned char> buffer;
    size_t top = 0;
    std::vector<void*> overflow;
    explicit LinearAllocator(size_t cap) : buffer(cap) {}
    ~LinearAllocator() override { reset(); }
    // Invalidates everything alloc has returned. The buffer itself is kept for the next tile; only
    // the overflow blocks go back to the heap.
    void reset() override {
        top = 0;
        for (void* p : overflow) std::free(p);
        overflow.clear();
    }
    void* alloc(const size_t size) override {
        // Rounded up to a multiple of 16 so the next block starts at an aligned offset: 20 takes
        // 32 bytes, 32 takes 32.
        size_t aligned = (size + 15) & ~size_t(15);
        if (top + aligned <= buffer.size()) {
            void* p = buffer.data() + top;
            top += aligned;
            return p;
        }
        // A tile too big for the buffer still builds, only with heap calls. A null from malloc is
        // passed on for the builder to report.
        void* p = std::malloc(size);
        if (p) overflow.push_back(p);
        return p;
    }
    // Single blocks are not returned; their memory comes back at the next reset, which UpdateLayer
    // does before each tile.
    void free(void*) override {}
};

// The package ships no compressor; tiles are small, so they are stored as they are.
struct CopyCompressor final : dtTileCacheCompressor {
    // A copy is exactly as long as its input, so this bound is tight.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, size_t(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, size_t(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Without flags every polygon is rejected by the query filters.
void SetPolyFlags(dtTileCachePolyMesh& mesh) {
    for (int i = 0; i < mesh.npolys; ++i) {
        // The builder's walkable id becomes area 0, and area 0 is what earns the walk flag on the
        // next line. A polygon with any other area gets no flag, so no filter lets it through.
        if (mesh.areas[i] == DT_TILECACHE_WALKABLE_AREA) mesh.areas[i] = 0;
        mesh.flags[i] = mesh.areas[i] == 0 ? kFlagWalk : 0;
    }
}

// Where a carving box stamps the surface: an axis-aligned box, or a turned one given as the
// builder's centre, half size and rotation terms. bmin/bmax bound it either way.
struct CarveShape {
    bool turned = false;
    float bmin[3]{}, bmax[3]{};
    // Filled by ShapeOf only when turned is set; an aligned shape is described by bmin and bmax
    // alone.
    float center[3]{}, half[3]{}, rotAux[2]{};
};

bool Overlaps(const float amin[3], const float amax[3], const float bmin[3], const float bmax[3]) {
    // The comparisons are inclusive, so boxes that merely touch count: 0 to 1 overlaps 1 to 2.
    return amin[0] <= bmax[0] && amax[0] >= bmin[0] && amin[1] <= bmax[1] && amax[1] >= bmin[1] &&
           amin[2] <= bmax[2] && amax[2] >= bmin[2];
}

struct TileLayerData {
    int tx = 0, ty = 0;
    // Raw dtAlloc blocks with their sizes. They must end up either in AdoptLayers, which takes
    // them over, or in FreeTileData.
    std::vector<std::pair<unsigned char*, int>> layers;
};

void BoxCorners(const NavBox& b, float out[4][2]) {
    float r = b.yRotation * kDeg2Rad, c = std::cos(r), s = std::sin(r);
    // The corners run around the outline, not in rows. CollectFloor relies on that to split the
    // top along corner 0 to 2, and the wall stamp needs it for a proper polygon.
    const float sx[4] = {-1, 1, 1, -1}, sz[4] = {-1, -1, 1, 1};
    for (int i = 0; i < 4; ++i) {
        float lx = sx[i] * b.halfExtents.x, lz = sz[i] * b.halfExtents.z;
        // A yaw of 90 degrees sends local +x to world -z: local (2, 0) lands at the centre plus
        // (0, -2).
        out[i][0] = b.center.x + lx * c + lz * s;
        out[i][1] = b.center.z - lx * s + lz * c;
    }
}

// Box-local x/z of a world point.
void ToLocal(const NavBox& b, Vector3 p, float& lx, float& lz) {
    float r = b.yRotation * kDeg2Rad, c = std::cos(r), s = std::sin(r);
    float dx = p.x - b.center.x, dz = p.z - b.center.z;
    // The inverse turn of BoxCorners: at 90 degrees a point 2 units towards -z comes back as local
    // (2, 0).
    lx = dx * c - dz * s;
    lz = dx * s + dz * c;
}

// Undoes ToLocal, so a position can be shifted in box space and put back. The height is passed
// through, as the box turns only about y.
Vector3 FromLocal(const NavBox& b, float lx, float lz, float y) {
    float r = b.yRotation * kDeg2Rad, c = std::cos(r), s = std::sin(r);
    return {b.center.x + lx * c + lz * s, y, b.center.z - lx * s + lz * c};
}

void BoxXZBounds(const NavBox& b, float& minx, float& minz, float& maxx, float& maxz) {
    float c[4][2];
    // Taken from the turned corners, so a box of half size 1 by 1 at 45 degrees reaches about 1.41
    // each way.
    BoxCorners(b, c);
    minx = maxx = c[0][0];
    minz = maxz = c[0][1];
    for (int i = 1; i < 4; ++i) {
        minx = std::min(minx, c[i][0]);
        maxx = std::max(maxx, c[i][0]);
        minz = std::min(minz, c[i][1]);
        maxz = std::max(maxz, c[i][1]);
    }
}

float DistXZ(Vector3 a, Vector3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The floor as the builder rasterises it: flat triangles, every one facing up, each with its
// walkable mark and its x/z bounds (to find a tile's triangles), and the bounds of them all.
struct FloorSoup {
    std::vector<float> tris;  // 9 floats a triangle
    std::vector<unsigned char> areas;
    std::vector<float> bounds;  // minx, minz, maxx, maxz a triangle
    float bmin[3]{}, bmax[3]{};
    int count() const { return int(tris.size() / 9); }
};

// The floor triangles and boxes of the geometry. False on an index out of range.
bool CollectFloor(const NavGeometry& g, std::vector<float>& tris) {
    auto addTri = [&](Vector3 a, Vector3 b, Vector3 c) {
        Vector3 n = Vector3::Cross(b - a, c - a);
        // A downward normal means the winding is reversed; swapping two corners turns it up, so
        // ClassifyFloor can judge slope from the normal's y whichever way the input was wound.
        if (n.y < 0) std::swap(b, c);
        for (Vector3 v : {a, b, c}) { tris.push_back(v.x); tris.push_back(v.y); tris.push_back(v.z); }
    };
    // Leftover indices that do not fill a triangle are ignored: seven indices give two triangles.
    for (size_t i = 0; i + 2 < g.floorIndices.size(); i += 3) {
        int ia = g.floorIndices[i], ib = g.floorIndices[i + 1], ic = g.floorIndices[i + 2];
        int nv = int(g.floorVertices.size());
        if (ia < 0 || ib < 0 || ic < 0 || ia >= nv || ib >= nv || ic >= nv) {
            Log::Error("NavWorld: floor triangle index out of range");
            return false;
        }
        addTri(g.floorVertices[size_t(ia)], g.floorVertices[size_t(ib)], g.floorVertices[size_t(ic)]);
    }
    for (const NavBox& b : g.floorBoxes) {
        float c[4][2];
        BoxCorners(b, c);
        // Only the top face becomes floor; the sides and the underside add no triangles.
        float y = b.center.y + b.halfExtents.y;
        Vector3 p[4];
        for (int i = 0; i < 4; ++i) p[i] = {c[i][0], y, c[i][1]};
        addTri(p[0], p[1], p[2]);
        addTri(p[0], p[2], p[3]);
    }
    return true;
}

// Bounds (with room for the agent above), walkable marks and per-triangle bounds of floor.tris.
void ClassifyFloor(FloorSoup& floor, const NavBuildSettings& settings) {
    const std::vector<float>& tris = floor.tris;
    const int ntris = floor.count();
    // Reads the first vertex unconditionally, so there must be at least one triangle; BuildCache
    // checks that before calling.
    for (int k = 0; k < 3; ++k) floor.bmin[k] = floor.bmax[k] = tris[size_t(k)];
    for (size_t i = 0; i < tris.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            floor.bmin[k] = std::min(floor.bmin[k], tris[i + size_t(k)]);
            floor.bmax[k] = std::max(floor.bmax[k], tris[i + size_t(k)]);
        }
    // A flat floor would have no height range at all. For a floor at y 0 and an agent height of 2
    // the range becomes -0.5 to 2.5.
    floor.bmin[1] -= 0.5f;
    floor.bmax[1] += settings.agentHeight + 0.5f;
    // Slopes are compared as cosines, which fall as the angle grows: a 60 degree limit gives 0.5,
    // so the unit normal's y must be above 0.5.
    const float slopeCos = std::cos(settings.agentMaxSlope * kDeg2Rad);
    floor.areas.assign(size_t(ntris), 0);
    floor.bounds.assign(size_t(ntris) * 4, 0.0f);
    for (int t = 0; t < ntris; ++t) {
        const float* v = &tris[size_t(t) * 9];
        float e0[3], e1[3], n[3];
        rcVsub(e0, v + 3, v);
        rcVsub(e1, v + 6, v);
        rcVcross(n, e0, e1);
        float len = std::sqrt(rcVdot(n, n));
        // The length test comes first to avoid dividing by zero; a triangle without area is marked
        // unwalkable.
        floor.areas[size_t(t)] = (len > 0 && n[1] / len > slopeCos) ? RC_WALKABLE_AREA : RC_NULL_AREA;
        float* tb = &floor.bounds[size_t(t) * 4];
        tb[0] = std::min({v[0], v[3], v[6]});
        tb[1] = std::min({v[2], v[5], v[8]});
        tb[2] = std::max({v[0], v[3], v[6]});
        tb[3] = std::max({v[2], v[5], v[8]});
    }
}

// The cell and tile grid over the floor, in the builder's voxel units.
struct TileGrid {
    float cs = 0, ch = 0;
    int walkableHeight = 0, walkableClimb = 0, walkableRadius = 0;
    int ts = 0, border = 0, tilesW = 0, tilesH = 0;
    float tcs = 0;  // a tile's width in world units
    int tiles() const { return tilesW * tilesH; }
};

TileGrid GridFor(const NavBuildSettings& settings, const FloorSoup& floor, float cs, float radius) {
    TileGrid g;
    g.cs = cs;
    g.ch = settings.cellHeight;
    // Height rounds up and climb rounds down, so the grid errs against the agent. With cells 0.2
    // high, a height of 1.5 needs 8 cells and a climb of 0.5 allows 2.
    g.walkableHeight = int(std::ceil(settings.agentHeight / g.ch));
    g.walkableClimb = int(std::floor(settings.agentMaxClimb / g.ch));
    // The small subtraction absorbs float noise: with a cell of a third of the radius, a ratio
    // that comes out as 3.0000002 must give 3 cells, not 4.
    g.walkableRadius = int(std::ceil(radius / cs - 1e-3f));
    g.ts = std::max(8, settings.tileSize);
    // Each tile is built with a rim of neighbouring cells, wide enough that erosion at the tile's
    // edge sees the walls and gaps next door. A radius of 3 cells gives a border of 6.
    g.border = g.walkableRadius + 3;
    const int gw = int((floor.bmax[0] - floor.bmin[0]) / cs + 0.5f);
    const int gh = int((floor.bmax[2] - floor.bmin[2]) / cs + 0.5f);
    // Division rounding up, so a partly filled last tile counts: 100 cells in tiles of 48 make 3.
    g.tilesW = (gw + g.ts - 1) / g.ts;
    g.tilesH = (gh + g.ts - 1) / g.ts;
    g.tcs = float(g.ts) * cs;
    return g;
}

// A wall box as the tiles stamp it: unwalkable from a little below its foot to its top.
struct Wall {
    float minx, minz, maxx, maxz, hmin, hmax;
    float verts[12];
    // Chooses the stamping call in BuildTile: the bounds alone when set, the four-corner outline
    // in verts when not.
    bool aligned;
    float bmin[3], bmax[3];
};

std::vector<Wall> CollectWalls(const NavGeometry& g, const NavBuildSettings& settings) {
    std::vector<Wall> walls;
    // Floor heights are snapped to cells, so a wall standing exactly on the floor could miss its
    // top cell. Starting lower makes sure it is covered.
    const float below = std::max(settings.agentMaxClimb, 2 * settings.cellHeight);
    for (const NavBox& b : g.wallBoxes) {
        Wall w{};
        BoxXZBounds(b, w.minx, w.minz, w.maxx, w.maxz);
        w.hmin = b.center.y - b.halfExtents.y - below;
        w.hmax = b.center.y + b.halfExtents.y;
        float c[4][2];
        BoxCorners(b, c);
        for (int i = 0; i < 4; ++i) { w.verts[i * 3] = c[i][0]; w.verts[i * 3 + 1] = w.hmin; w.verts[i * 3 + 2] = c[i][1]; }
        // Catches yaws at or just above a multiple of 90. One just below, such as 89.9999, takes
        // the outline path instead, which stamps nearly the same area.
        w.aligned = std::fmod(std::fabs(b.yRotation), 90.0f) < 1e-3f;
        w.bmin[0] = w.minx; w.bmin[1] = w.hmin; w.bmin[2] = w.minz;
        w.bmax[0] = w.maxx; w.bmax[1] = w.hmax; w.bmax[2] = w.maxz;
        walls.push_back(w);
    }
    return walls;
}

// Stores each height layer of a tile as a tile-cache layer. False when one cannot be built.
bool StoreLayers(dtTileCacheCompressor& comp, const rcHeightfieldLayerSet& lset, TileLayerData& out) {
    // Layers past the limit are left out, and the tile still counts as built.
    for (int l = 0; l < std::min(lset.nlayers, kMaxLayersPerTile); ++l) {
        const rcHeightfieldLayer* layer = &lset.layers[l];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = out.tx;
        header.ty = out.ty;
        header.tlayer = l;
        dtVcopy(header.bmin, layer->bmin);
        dtVcopy(header.bmax, layer->bmax);
        // The header holds these in bytes, so a layer, which is one tile without its border, must
        // be at most 255 cells wide.
        header.width = (unsigned char)layer->width;
        header.height = (unsigned char)layer->height;
        header.minx = (unsigned char)layer->minx;
        header.maxx = (unsigned char)layer->maxx;
        header.miny = (unsigned char)layer->miny;
        header.maxy = (unsigned char)layer->maxy;
        header.hmin = (unsigned short)layer->hmin;
        header.hmax = (unsigned short)layer->hmax;
        unsigned char* data = nullptr;
        int dataSize = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(&comp, &header, layer->heights, layer->areas, layer->cons, &data,
                                                 &dataSize)))
            return false;
        // Ownership of data passes to out. If a later layer fails, the ones already here are
        // released by BuildTiles through FreeTileData.
        out.layers.emplace_back(data, dataSize);
    }
    return true;
}

// One tile's reusable buffers, one set a build thread.
struct TileScratch {
    // False turns off the context's logging and timers. Each worker has its own context, so none
    // is shared between threads.
    rcContext ctx{false};
    std::vector<float> tris;
    std::vector<unsigned char> areas;
};

// Rasterises the floor triangles near tile (out.tx, out.ty), carves the walls and stores the
// tile's height layers in out. False when the builder fails; a tile with no floor is empty.
bool BuildTile(const TileGrid& grid, const FloorSoup& floor, const std::vector<Wall>& walls,
               dtTileCacheCompressor& comp, TileScratch& s, TileLayerData& out) {
    const float cs = grid.cs;
    // The tile's own square widened by the border. With tiles of 48 cells of 0.1 and a border of
    // 6, tile 1 owns 4.8 to 9.6 and rasterises 4.2 to 10.2, measured from the floor's minimum.
    float tbmin[3] = {floor.bmin[0] + float(out.tx) * grid.tcs - float(grid.border) * cs, floor.bmin[1],
                      floor.bmin[2] + float(out.ty) * grid.tcs - float(grid.border) * cs};
    float tbmax[3] = {floor.bmin[0] + float(out.tx + 1) * grid.tcs + float(grid.border) * cs, floor.bmax[1],
                      floor.bmin[2] + float(out.ty + 1) * grid.tcs + float(grid.border) * cs};
    // Clearing keeps the capacity, so later tiles on the same thread seldom allocate.
    s.tris.clear();
    s.areas.clear();
    for (int t = 0; t < floor.count(); ++t) {
        const float* tb = &floor.bounds[size_t(t) * 4];
        // Tests against the widened bounds, so a triangle lying only in the border is kept too;
        // erosion and the ledge filter need it.
        if (tb[0] > tbmax[0] || tb[2] < tbmin[0] || tb[1] > tbmax[2] || tb[3] < tbmin[2]) continue;
        s.tris.insert(s.tris.end(), &floor.tris[size_t(t) * 9], &floor.tris[size_t(t) * 9] + 9);
        s.areas.push_back(floor.areas[size_t(t)]);
    }
    // No floor is a success with no layers, so a hole in the floor does not fail the whole build.
    if (s.areas.empty()) return true;
    const int size = grid.ts + grid.border * 2;
    const int climb = grid.walkableClimb, height = grid.walkableHeight;
    rcContext* ctx = &s.ctx;
    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
    // The chain stops at the first failure, and later steps test ok, so nothing runs on a missing
    // or half-built field.
    bool ok = hf && chf && lset && rcCreateHeightfield(ctx, *hf, size, size, tbmin, tbmax, cs, grid.ch) &&
              rcRasterizeTriangles(ctx, s.tris.data(), s.areas.data(), int(s.areas.size()), *hf, climb);
    if (ok) {
        // The filters need the solid spans, so they run before the field is compacted. The first
        // lets an agent step onto low obstacles, the second removes ledges with too deep a drop,
        // and the third removes floor without headroom.
        rcFilterLowHangingWalkableObstacles(ctx, climb, *hf);
        rcFilterLedgeSpans(ctx, height, climb, *hf);
        rcFilterWalkableLowHeightSpans(ctx, height, *hf);
        ok = rcBuildCompactHeightfield(ctx, height, climb, *hf, *chf);
    }
    if (ok) {
        // Walls first, so the erosion below pulls the walkable edge off them too.
        for (const Wall& w : walls) {
            // Compared with the bordered bounds, because a wall just outside the tile still pushes
            // the walkable edge back inside it.
            if (w.minx > tbmax[0] || w.maxx < tbmin[0] || w.minz > tbmax[2] || w.maxz < tbmin[2]) continue;
            if (w.aligned) rcMarkBoxArea(ctx, w.bmin, w.bmax, RC_NULL_AREA, *chf);
            else rcMarkConvexPolyArea(ctx, w.verts, 4, w.hmin, w.hmax, RC_NULL_AREA, *chf);
        }
        // After eroding by the radius, every cell left is one where the agent's centre may stand.
        // The layers are then cut out without the border, so neighbouring tiles do not overlap.
        ok = rcErodeWalkableArea(ctx, grid.walkableRadius, *chf) &&
             rcBuildHeightfieldLayers(ctx, *chf, grid.border, height, *lset);
    }
    if (ok) ok = StoreLayers(comp, *lset, out);
    // Every path after the allocations comes through here, including a failed one, so the three
    // Recast objects are released in one place.
    rcFreeHeightfieldLayerSet(lset);
    rcFreeCompactHeightfield(chf);
    rcFreeHeightField(hf);
    return ok;
}

void FreeTileData(std::vector<TileLayerData>& tiles) {
    // The pointers are left as they were, so the list must be dropped afterwards, as BuildTiles
    // does.
    for (auto& res : tiles)
        for (auto& [data, size] : res.layers) dtFree(data);
}

// Every tile of the grid into results, built on up to `threads` threads. False (everything
// freed) when a tile fails.
bool BuildTiles(const TileGrid& grid, const FloorSoup& floor, const std::vector<Wall>& walls,
                dtTileCacheCompressor& comp, int threads, std::vector<TileLayerData>& results) {
    const int ntiles = grid.tiles();
    // Sized before any thread starts. Each worker writes only the element whose index it drew, so
    // the results need no lock and no element moves.
    results.assign(static_cast<size_t>(ntiles), TileLayerData{});
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    auto worker = [&]() {
        TileScratch scratch;
        // The atomic counter gives each tile to one worker, and a slow tile does not hold up the
        // others. A failure stops workers from starting new tiles.
        for (int i = next++; i < ntiles && !failed; i = next++) {
            TileLayerData& out = results[size_t(i)];
            // Row by row: with tiles 3 wide, index 5 is column 2 of row 1.
            out.tx = i % grid.tilesW;
            out.ty = i / grid.tilesW;
            if (!BuildTile(grid, floor, walls, comp, scratch, out)) failed = true;
        }
    };
    // No more threads than tiles, and at least one even for an empty grid.
    threads = std::max(1, std::min(threads, ntiles));
    if (threads == 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        // The calling thread only waits here; it does not take tiles itself.
        for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
        for (auto& t : pool) t.join();
    }
    if (failed) {
        // Tiles that did succeed have allocated layers, so all of them are released, not just the
        // failed one.
        FreeTileData(results);
        results.clear();
        return false;
    }
    return true;
}

// Mesh parameters with room for every tile layer: tile and polygon bits share 22 bits.
dtNavMeshParams MeshParamsFor(const std::vector<TileLayerData>& tiles, const TileGrid& grid, const float orig[3]) {
    int layersPerTile = 1;
    // Every tile is given room for the tallest stack found. 12 tiles with up to 2 layers need 24
    // slots, so 5 bits and 32 mesh tiles; the 17 bits left are capped to 16, or 65536 polygons a
    // tile.
    for (const auto& res : tiles) layersPerTile = std::max(layersPerTile, int(res.layers.size()));
    dtNavMeshParams np{};
    dtVcopy(np.orig, orig);
    np.tileWidth = grid.tcs;
    np.tileHeight = grid.tcs;
    int tileBits = 1;
    while ((1 << tileBits) < grid.tiles() * layersPerTile) ++tileBits;
    // At the cap of 14 tile bits, 8 bits remain, which is 256 polygons a tile.
    tileBits = std::min(tileBits, 14);
    np.maxTiles = 1 << tileBits;
    np.maxPolys = 1 << std::min(22 - tileBits, 16);
    return np;
}

}  // namespace

struct NavWorld::Impl {
    struct Obstacle {
        NavBox box;
        // Whether the box is widened by the built agent radius when it is stamped.
        bool grow = true;
        CarveShape shape;     // as stamped on the mesh (valid while onMesh)
        bool onMesh = false;  // false: added or changed since the last flush
    };
    // A mesh tile as built from one layer of stored cells with some set of carved cells. The last
    // few builds are kept: a bar going back to where it was gets its old tile without a rebuild
    // (four: the end states of two bars sharing a tile).
    struct TileBuild {
        // Serves as the key of the build: equal cells give an equal tile.
        std::vector<unsigned char> areas;  // the layer's cell areas after carving
        // addTile is called without the flag that would hand the block to the mesh, so it outlives
        // removal from the mesh and can be put back.
        unsigned char* data = nullptr;     // mesh tile data (ours; null: no polygons)
        int size = 0;
        bool valid = false;
        // Taken from the layer's useClock; a slot never used stays at 0 and so is filled first.
        unsigned lastUse = 0;
    };
    struct TileLayer {
        unsigned char* data = nullptr;  // the layer as stored (dtAlloc; the compressor copies)
        int size = 0;
        // Points into data, so it is valid for as long as that block lives; moving the TileLayer
        // does not disturb it.
        const dtTileCacheLayerHeader* header = nullptr;
        float bmin[3]{}, bmax[3]{};  // bounds of the cells in use
        TileBuild builds[kKeptBuilds];
        int current = -1;  // the build on the mesh; -1: not on it
        unsigned useClock = 0;
    };
    struct AgentSlot {
        // Goes up each time the slot is reused and is part of the agent's id, so an id kept after
        // removal no longer matches.
        std::uint16_t gen = 0;
        bool alive = false;
        NavAgentParams params;
        // Authoritative only while the agent is outside the crowd; inside it, the crowd holds the
        // live position and velocity.
        Vector3 pos, vel;
        int crowdIndex = -1;
        bool hasTarget = false;
        Vector3 target;
        bool stopped = false;
        // The update flags last chosen for the crowd; Update compares against them to push only
        // real changes.
        unsigned char flags = 0;
    };

    NavBuildSettings settings;
    NavGeometry geometry;
    bool hasGeometry = false;
    bool overrideOn = false;
    float overrideRadius = 0.2f;
    // The radius baked into the current layers. After SetRadiusOverride it may differ from
    // BuildRadius until the next build, and obstacles must grow by this one.
    float builtRadius = 0.0f;
    bool enabled = true;

    // Build results.
    float cs = 0.05f;
    // Kept so that AttachMesh can recreate the mesh after Disable without rasterising.
    dtNavMeshParams navParams{};
    LinearAllocator talloc{512 * 1024};
    CopyCompressor comp;
    std::vector<TileLayer> layers;
    // Says the layers are there. It stays true while disabled, when nav is null.
    bool built = false;
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    // Size of the query's node pool, so that MeshChanged makes a new one only when it has to grow.
    int queryNodes = 0;
    int polyCount = 0;
    std::vector<dtPolyRef> pathBuf;
    std::vector<float> cornerBuf;

    // Obstacles.
    std::unordered_map<NavObstacleId, Obstacle> obstacles;
    // Ids start at 1; 0 is left free to mean no obstacle.
    NavObstacleId nextObstacle = 1;
    std::vector<CarveShape> dirty;  // where carving changed since the last flush
    std::vector<int> candidates;
    bool cacheDirty = false;
    bool replanPartial = false;  // the mesh changed: agents that could not reach their target try again
    // Starts one ahead of labelVersion, so the first EnsureLabels call does its work.
    std::uint32_t meshVersion = 1;

    // Connectivity labels of the mesh version labelVersion.
    std::uint32_t labelVersion = 0;
    std::vector<int> tileBase;
    std::vector<int> labels;
    std::vector<int> stack;

    // Agents.
    std::vector<AgentSlot> agents;
    std::vector<int> freeAgents;
    int liveAgents = 0;

    Impl() {
        filter.setIncludeFlags(kFlagWalk);
        filter.setExcludeFlags(0);
    }
    ~Impl() { FreeAll(); }

    float BuildRadius() const { return overrideOn ? overrideRadius : settings.agentRadius; }
    // The crowd is not part of this test: if its setup failed, path and connectivity queries still
    // work, so code that uses the crowd has to check it separately.
    bool Ready() const { return enabled && nav && query; }
    int walkableClimbVx = 0;

    // The crowd and the query refer to the mesh, so the mesh goes last. Agent positions are lost
    // with the crowd; call SnapshotAgents first if they matter. Tile data survives, as the layers
    // own it.
    void FreeRuntime() {
        if (crowd) { dtFreeCrowd(crowd); crowd = nullptr; }
        if (query) { dtFreeNavMeshQuery(query); query = nullptr; }
        if (nav) { dtFreeNavMesh(nav); nav = nullptr; }
        queryNodes = 0;
    }
    void FreeAll() {
        SnapshotAgents();
        FreeRuntime();
        // Comes after FreeRuntime, since mesh tiles point straight into the build data released
        // here.
        FreeLayers();
    }
    void FreeLayers() {
        for (TileLayer& l : layers) {
            dtFree(l.data);
            for (TileBuild& b : l.builds) dtFree(b.data);
        }
        layers.clear();
        built = false;
    }

    // ---------------------------------------------------------------- build
    // Rasterises the geometry into stored tile layers (the mesh itself is made by AttachMesh).
    bool BuildCache() {
        const float r = BuildRadius();
        // Without a set cell size, three cells span the radius: 0.3 gives cells of 0.1. A radius
        // near zero would give useless cells, so it falls back to 0.05.
        cs = settings.cellSize > 0 ? settings.cellSize : (r > 0.01f ? r / 3.0f : 0.05f);
        FloorSoup floor;
        if (!CollectFloor(geometry, floor.tris)) return false;
        if (floor.count() == 0) {
            Log::Error("NavWorld: no floor geometry to build from");
            return false;
        }
        ClassifyFloor(floor, settings);
        const TileGrid grid = GridFor(settings, floor, cs, r);
        std::vector<TileLayerData> tiles;
        if (!BuildTiles(grid, floor, CollectWalls(geometry, settings), comp, BuildThreads(), tiles)) {
            Log::Error("NavWorld: building the walkable surface failed");
            return false;
        }
        const dtNavMeshParams np = MeshParamsFor(tiles, grid, floor.bmin);
        // The old mesh and layers are given up only once the new tiles exist. Agents are saved
        // first, while the crowd can still be read.
        SnapshotAgents();
        FreeRuntime();
        FreeLayers();
        AdoptLayers(tiles);
        built = true;
        navParams = np;
        builtRadius = r;
        walkableClimbVx = grid.walkableClimb;
        // These places belonged to the old layers; AttachMesh goes through every layer anyway.
        dirty.clear();
        // Shapes include the radius growth, which may have changed, so each obstacle gets a new
        // one in PlaceObstacles.
        for (auto& [id, ob] : obstacles) ob.onMesh = false;
        cacheDirty = false;
        return true;
    }

    int BuildThreads() const {
        // Without thread support the answer is 1, which keeps BuildTiles on its path that creates
        // no thread. Otherwise a setting of 0 means the hardware's count, held between 1 and 8
        // because the library may report 0.
        if constexpr (!kHasThreads) return 1;
        return settings.buildThreads > 0 ? settings.buildThreads
                                         : int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    }

    // Takes the built tile layers over as the stored ones, with the bounds of their cells in use.
    void AdoptLayers(std::vector<TileLayerData>& tiles) {
        for (auto& res : tiles)
            for (auto& [data, size] : res.layers) {
                TileLayer l;
                l.data = data;
                l.size = size;
                // The builder writes the header at the start of the stored block.
                l.header = reinterpret_cast<const dtTileCacheLayerHeader*>(data);
                const dtTileCacheLayerHeader& h = *l.header;
                l.bmin[0] = h.bmin[0] + float(h.minx) * cs;
                l.bmin[1] = h.bmin[1];
                l.bmin[2] = h.bmin[2] + float(h.miny) * cs;
                // The cell range is inclusive, hence the added 1: minx 2 and maxx 9 with cells of
                // 0.1 cover 0.2 to 1.0.
                l.bmax[0] = h.bmin[0] + float(h.maxx + 1) * cs;
                l.bmax[1] = h.bmax[1];
                l.bmax[2] = h.bmin[2] + float(h.maxy + 1) * cs;
                layers.push_back(std::move(l));
                // The layer owns the block now; clearing the source leaves a single owner.
                data = nullptr;
            }
    }

    // Builds the navigation mesh from the stored layers and puts the agents on it.
    bool AttachMesh() {
        // Positions are not saved here. BuildCache and Disable have already done that before
        // reaching this point.
        FreeRuntime();
        nav = dtAllocNavMesh();
        if (!nav || dtStatusFailed(nav->init(&navParams))) {
            Log::Error("NavWorld: navigation mesh init failed");
            FreeRuntime();
            return false;
        }
        // Shapes have to exist before the loop, because UpdateLayer stamps only obstacles that are
        // marked as placed.
        PlaceObstacles();
        for (size_t i = 0; i < layers.size(); ++i) {
            // The new mesh has no tiles, so UpdateLayer must not take its shortcut for an
            // unchanged tile. Kept builds still match by their cells, which makes Enable after
            // Disable cheap.
            layers[i].current = -1;
            if (!UpdateLayer(layers[i])) {
                Log::Error("NavWorld: building a tile of the navigation mesh failed");
                FreeRuntime();
                return false;
            }
        }
        dirty.clear();
        cacheDirty = false;
        // Creates the query as well, since FreeRuntime released it; placing the agents below needs
        // it to look up their targets.
        MeshChanged();
        crowd = dtAllocCrowd();
        // The crowd sizes its search by the largest agent, so the limit is at least the built
        // radius. On failure the mesh and query stay, and paths can still be asked for.
        if (!crowd || !crowd->init(std::max(1, settings.maxAgents), std::max(settings.maxAgentRadius, builtRadius), nav)) {
            Log::Error("NavWorld: crowd init failed");
            if (crowd) { dtFreeCrowd(crowd); crowd = nullptr; }
            return false;
        }
        // Must agree with the query's own filter, or agents would plan over different polygons
        // than CalculatePath.
        crowd->getEditableFilter(0)->setIncludeFlags(kFlagWalk);
        crowd->getEditableFilter(0)->setExcludeFlags(0);
        SetupAvoidance();
        // Agents added or moved while there was no crowd come in here too, and PlaceAgent asks
        // again for their targets.
        for (size_t i = 0; i < agents.size(); ++i)
            if (agents[i].alive) PlaceAgent(agents[i]);
        return true;
    }

    void SetupAvoidance() {
        // Starts from the crowd's own preset, so fields not set below keep the library's values.
        dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
        // Four presets from coarse to fine, picked by avoidanceQuality from 0 to 3. More
        // divisions, rings and depth mean more sampled velocities an agent and more time.
        const unsigned char divs[4] = {5, 5, 7, 7}, rings[4] = {2, 2, 2, 3}, depth[4] = {1, 2, 2, 3};
        for (int i = 0; i < 4; ++i) {
            p.velBias = 0.5f;
            p.adaptiveDivs = divs[i];
            p.adaptiveRings = rings[i];
            p.adaptiveDepth = depth[i];
            crowd->setObstacleAvoidanceParams(i, &p);
        }
    }

    // After any change of the mesh: node pool and path buffer follow the polygon count.
    void MeshChanged() {
        ++meshVersion;
        int polys = 0;
        // The cast picks the const getTile, the public one. Tiles lie in one array, so the first
        // one's address reaches them all; those without a header are empty slots.
        const dtMeshTile* tiles = static_cast<const dtNavMesh*>(nav)->getTile(0);
        for (int i = 0; i < nav->getMaxTiles(); ++i)
            if (tiles[i].header) polys += tiles[i].header->polyCount;
        polyCount = polys;
        // About four search nodes a polygon: 100 polygons ask for 464 and get the minimum of 1024,
        // 1000 get 4064. The upper end is what 16-bit node indices allow.
        int want = std::clamp(polys * 4 + 64, 1024, 65535);
        if (!query) {
            query = dtAllocNavMeshQuery();
            queryNodes = 0;
        }
        // Only growth needs a new pool. The mesh pointer cannot be stale here, because FreeRuntime
        // drops query and mesh together.
        if (want > queryNodes) {
            if (dtStatusFailed(query->init(nav, want))) Log::Error("NavWorld: query init failed");
            queryNodes = want;
        }
        // A route visits a polygon at most once, so with room for every polygon it is not cut
        // short by the buffer.
        if (int(pathBuf.size()) < polys + 16) pathBuf.resize(size_t(polys) + 16);
    }

    // --------------------------------------------------------------- obstacles
    void ObstacleExtents(const Obstacle& ob, float c[3], float h[3]) const {
        // The stored layers were eroded before obstacles are stamped, so the carving itself has to
        // keep the agent's centre one radius away from the box.
        float grow = ob.grow ? builtRadius : 0.0f;
        // Reach a little below the box so a bar resting on the floor surely covers the floor cells.
        float below = std::max(settings.agentMaxClimb, 2 * settings.cellHeight);
        // Lowering the centre and enlarging the half height by the same amount moves only the
        // bottom. Centre 1, half 1 and below 0.4 become 0.8 and 1.2: the top stays at 2, the
        // bottom drops from 0 to -0.4.
        c[0] = ob.box.center.x; c[1] = ob.box.center.y - below / 2; c[2] = ob.box.center.z;
        h[0] = ob.box.halfExtents.x + grow; h[1] = ob.box.halfExtents.y + below / 2; h[2] = ob.box.halfExtents.z + grow;
    }

    // Boxes turned by a multiple of 90 degrees go in as axis-aligned boxes; others are stamped
    // cell by cell within their turned outline.
    CarveShape ShapeOf(const Obstacle& ob) const {
        float c[3], h[3];
        ObstacleExtents(ob, c, h);
        CarveShape sh;
        // Measured in quarter turns: 180 degrees gives 2 and counts as aligned, 45 gives 0.5 and
        // is stamped as turned.
        float turns = ob.box.yRotation / 90.0f;
        float whole = std::round(turns);
        if (std::fabs(turns - whole) > 1e-4f) {
            sh.turned = true;
            dtVcopy(sh.center, c);
            dtVcopy(sh.half, h);
            float rad = ob.box.yRotation * kDeg2Rad;
            float coshalf = std::cos(0.5f * rad), sinhalf = std::sin(-0.5f * rad);
            // The builder wants half-angle products. They equal minus half the sine and half the
            // cosine of the yaw: at 60 degrees about -0.433 and 0.25.
            sh.rotAux[0] = coshalf * sinhalf;
            sh.rotAux[1] = coshalf * coshalf - 0.5f;
            // The distance to a corner bounds the box at any angle: half sizes 3 and 4 give 5. It
            // is wider than needed, which at worst makes an extra layer a candidate.
            float reach = std::sqrt(h[0] * h[0] + h[2] * h[2]);
            sh.bmin[0] = c[0] - reach; sh.bmin[1] = c[1] - h[1]; sh.bmin[2] = c[2] - reach;
            sh.bmax[0] = c[0] + reach; sh.bmax[1] = c[1] + h[1]; sh.bmax[2] = c[2] + reach;
            return sh;
        }
        // Odd quarter turns exchange the sides: half sizes 4 by 1 at 90 degrees cover 1 by 4.
        // Comparing with zero also handles negative yaws, where the remainder is -1.
        bool swap = (long(whole) % 2) != 0;
        float hx = swap ? h[2] : h[0], hz = swap ? h[0] : h[2];
        sh.bmin[0] = c[0] - hx; sh.bmin[1] = c[1] - h[1]; sh.bmin[2] = c[2] - hz;
        sh.bmax[0] = c[0] + hx; sh.bmax[1] = c[1] + h[1]; sh.bmax[2] = c[2] + hz;
        return sh;
    }

    // Gives every added or changed obstacle its shape; the places it covers need a rebuild.
    void PlaceObstacles() {
        for (auto& [id, ob] : obstacles) {
            if (ob.onMesh) continue;
            ob.shape = ShapeOf(ob);
            ob.onMesh = true;
            // The new place joins the old one that Requeue noted, so a moved obstacle refreshes
            // both where it was and where it is.
            dirty.push_back(ob.shape);
        }
    }

    // The layer's bounds with a cell of margin: the builder stamps every cell a box edge falls in.
    void Reach(const TileLayer& l, float tmin[3], float tmax[3]) const {
        const float ch = settings.cellHeight;
        tmin[0] = l.bmin[0] - cs; tmin[1] = l.bmin[1] - 2 * ch; tmin[2] = l.bmin[2] - cs;
        tmax[0] = l.bmax[0] + cs; tmax[1] = l.bmax[1] + 2 * ch; tmax[2] = l.bmax[2] + cs;
    }

    // Builds the layer's mesh tile from its cells and the obstacles over it and puts it on the
    // mesh. Returns false on failure; sets changed when the mesh tile was replaced.
    bool UpdateLayer(TileLayer& l, bool* changed = nullptr) {
        const dtTileCacheLayerHeader& h = *l.header;
        float tmin[3], tmax[3];
        Reach(l, tmin, tmax);
        // Reclaims whatever the previous tile left in the scratch memory, including after an early
        // return.
        talloc.reset();
        dtTileCacheLayer* layer = nullptr;
        // Unpacks a fresh, uncarved copy of the cells. That is why removing an obstacle needs no
        // undo: it simply is not stamped this time.
        if (dtStatusFailed(dtDecompressTileCacheLayer(&talloc, &comp, l.data, l.size, &layer))) return false;
        const float ch = settings.cellHeight;
        for (const auto& [id, ob] : obstacles) {
            // Uses the same margin as FlushCache, so a shape that makes a layer a candidate is
            // also stamped into it.
            if (!ob.onMesh || !Overlaps(ob.shape.bmin, ob.shape.bmax, tmin, tmax)) continue;
            const CarveShape& sh = ob.shape;
            if (sh.turned) dtMarkBoxArea(*layer, h.bmin, cs, ch, sh.center, sh.half, sh.rotAux, 0);
            else dtMarkBoxArea(*layer, h.bmin, cs, ch, sh.bmin, sh.bmax, 0);
        }
        // The same cells as a kept build give the same tile: put that one back.
        const size_t cells = size_t(h.width) * size_t(h.height);
        int reuse = -1;
        for (int k = 0; k < kKeptBuilds && reuse < 0; ++k) {
            const TileBuild& b = l.builds[k];
            if (b.valid && std::memcmp(b.areas.data(), layer->areas, cells) == 0) reuse = k;
        }
        // The tile on the mesh already looks like this, for instance after a move too small to
        // touch other cells. changed stays unset, so no labels or partial paths are redone.
        if (reuse >= 0 && reuse == l.current) {
            dtFreeTileCacheLayer(&talloc, layer);
            return true;
        }
        if (reuse < 0) {
            // Replace the build unused for longest (never the one on the mesh).
            reuse = l.current == 0 ? 1 : 0;
            // With build 2 on the mesh and last uses 5, 3, 9 and 0, the choice moves from slot 0
            // to 1 and ends at 3, the empty one.
            for (int k = 0; k < kKeptBuilds; ++k)
                if (k != l.current && l.builds[k].lastUse < l.builds[reuse].lastUse) reuse = k;
            TileBuild& b = l.builds[reuse];
            // Releasing this is possible only because the slot is not the one on the mesh.
            dtFree(b.data);
            b.data = nullptr;
            b.size = 0;
            // Stays invalid until the build succeeds, so a failed attempt cannot match the same
            // cells later.
            b.valid = false;
            b.areas.assign(layer->areas, layer->areas + cells);
            if (!BuildTileData(h, *layer, b)) return false;
            b.valid = true;
        }
        dtFreeTileCacheLayer(&talloc, layer);
        // The mesh holds one tile for each column, row and layer, so the old one must leave before
        // addTile. Its data stays in its build slot.
        nav->removeTile(nav->getTileRefAt(h.tx, h.ty, h.tlayer), nullptr, nullptr);
        l.current = -1;
        TileBuild& b = l.builds[reuse];
        b.lastUse = ++l.useClock;
        // Null data means everything was carved away; the place then stays empty and the build
        // still counts as current.
        if (b.data && dtStatusFailed(nav->addTile(b.data, b.size, 0, 0, nullptr))) return false;
        // Set only after success. A failed add leaves -1, so the next update tries again instead
        // of taking the shortcut.
        l.current = reuse;
        if (changed) *changed = true;
        return true;
    }

    // Turns carved cells into regions, contours and then polygons, each step reading the one
    // before. The steps work in scratch memory; only out.data is a lasting block, and the layer
    // owns it.
    bool BuildTileData(const dtTileCacheLayerHeader& h, dtTileCacheLayer& layer, TileBuild& out) {
        if (dtStatusFailed(dtBuildTileCacheRegions(&talloc, layer, walkableClimbVx))) return false;
        dtTileCacheContourSet* lcset = dtAllocTileCacheContourSet(&talloc);
        if (!lcset) return false;
        bool ok = dtStatusSucceed(dtBuildTileCacheContours(&talloc, layer, walkableClimbVx, kMaxSimplificationError, *lcset));
        // After failed contours this is null, and the next line turns that into a failure.
        dtTileCachePolyMesh* lmesh = ok ? dtAllocTileCachePolyMesh(&talloc) : nullptr;
        ok = lmesh && dtStatusSucceed(dtBuildTileCachePolyMesh(&talloc, *lcset, *lmesh));
        // A tile without polygons is a success with null data, which UpdateLayer takes as an empty
        // place.
        if (ok && lmesh->npolys > 0) {
            SetPolyFlags(*lmesh);
            dtNavMeshCreateParams params{};
            params.verts = lmesh->verts;
            params.vertCount = lmesh->nverts;
            params.polys = lmesh->polys;
            params.polyAreas = lmesh->areas;
            params.polyFlags = lmesh->flags;
            params.polyCount = lmesh->npolys;
            params.nvp = DT_VERTS_PER_POLYGON;
            params.walkableHeight = settings.agentHeight;
            params.walkableRadius = builtRadius;
            params.walkableClimb = settings.agentMaxClimb;
            params.tileX = h.tx;
            params.tileY = h.ty;
            params.tileLayer = h.tlayer;
            params.cs = cs;
            params.ch = settings.cellHeight;
            // Without the tree, searches go through the tile's polygons one after another.
            params.buildBvTree = false;
            dtVcopy(params.bmin, h.bmin);
            dtVcopy(params.bmax, h.bmax);
            ok = dtCreateNavMeshData(&params, &out.data, &out.size);
        }
        dtFreeTileCachePolyMesh(&talloc, lmesh);
        dtFreeTileCacheContourSet(&talloc, lcset);
        return ok;
    }

    // Rebuilds the layers under every place whose carving changed since the last flush.
    // Returns whether the mesh changed.
    bool FlushCache() {
        if (!built || !nav || !cacheDirty) return false;
        cacheDirty = false;
        // Before this, dirty holds only the old places of moved or removed obstacles; this adds
        // the new ones.
        PlaceObstacles();
        candidates.clear();
        for (int i = 0; i < int(layers.size()); ++i) {
            const TileLayer& l = layers[size_t(i)];
            float tmin[3], tmax[3];
            Reach(l, tmin, tmax);
            for (const CarveShape& d : dirty)
                if (Overlaps(d.bmin, d.bmax, tmin, tmax)) {
                    // One hit is enough: a layer under several shapes is rebuilt once, with all
                    // its obstacles stamped together.
                    candidates.push_back(i);
                    break;
                }
        }
        dirty.clear();
        bool changed = false;
        // A layer that fails is logged and the rest are still rebuilt.
        for (int i : candidates)
            if (!UpdateLayer(layers[size_t(i)], &changed)) Log::Error("NavWorld: rebuilding a tile of the navigation mesh failed");
        return changed;
    }

    bool Flush() {
        if (!FlushCache()) return false;
        MeshChanged();
        // Set only when a tile really changed. An agent with a partial path may reach its target
        // now, and Update takes that up.
        replanPartial = true;
        return true;
    }

    // Call before changing the box or erasing the obstacle: the shape stored here is the one on
    // the mesh, and its place must be rebuilt. One not yet stamped has nothing to clear.
    void Requeue(Obstacle& ob) {
        if (ob.onMesh) dirty.push_back(ob.shape);
        ob.onMesh = false;
        cacheDirty = true;
    }

    // ----------------------------------------------------------------- queries
    dtPolyRef Snap(Vector3 p, float out[3], const float* ext = nullptr) {
        float e[3] = {settings.queryExtents.x, settings.queryExtents.y, settings.queryExtents.z};
        float pos[3] = {p.x, p.y, p.z};
        dtPolyRef ref = 0;
        // Searches a box of half size ext, or the configured extents, around the point. 0 means no
        // polygon within it; callers must not use out then.
        if (dtStatusFailed(query->findNearestPoly(pos, ext ? ext : e, &filter, &ref, out))) return 0;
        return ref;
    }

    static bool Passable(const dtPoly* poly) {
        return (poly->flags & kFlagWalk) && poly->getType() == DT_POLYTYPE_GROUND;
    }

    void EnsureLabels() {
        // Labels are made on demand, at most once for a mesh version, so frames without
        // connectivity questions pay nothing.
        if (labelVersion == meshVersion) return;
        labelVersion = meshVersion;
        const dtNavMesh* cnav = nav;
        const int maxTiles = cnav->getMaxTiles();
        const dtMeshTile* tiles = cnav->getTile(0);  // the tiles are one array
        // Running totals turn a tile and polygon pair into one index: polygon counts 3, 0 and 2
        // give 0, 3, 3, 5, so polygon 1 of tile 2 is entry 4.
        tileBase.assign(size_t(maxTiles) + 1, 0);
        for (int i = 0; i < maxTiles; ++i)
            tileBase[size_t(i) + 1] = tileBase[size_t(i)] + (tiles[i].header ? tiles[i].header->polyCount : 0);
        labels.assign(size_t(tileBase[size_t(maxTiles)]), 0);
        int next = 0;
        for (int ti = 0; ti < maxTiles; ++ti) {
            const dtMeshTile* t = &tiles[ti];
            if (!t->header) continue;
            for (int pi = 0; pi < t->header->polyCount; ++pi) {
                int seed = tileBase[size_t(ti)] + pi;
                if (labels[size_t(seed)] || !Passable(&t->polys[pi])) continue;
                // Labels count from 1, leaving 0 for polygons that cannot be walked on.
                int label = ++next;
                labels[size_t(seed)] = label;
                stack.clear();
                // An entry is two numbers, polygon index then tile, and is popped in the opposite
                // order. The explicit stack keeps large surfaces from recursing deeply.
                stack.push_back(seed);
                stack.push_back(ti);
                while (!stack.empty()) {
                    int tileIdx = stack.back(); stack.pop_back();
                    int idx = stack.back(); stack.pop_back();
                    const dtMeshTile* tile = &tiles[tileIdx];
                    const dtPoly* poly = &tile->polys[idx - tileBase[size_t(tileIdx)]];
                    // The links cover neighbours in the same tile and across tile borders alike,
                    // so one fill crosses the whole connected part.
                    for (unsigned int k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                        dtPolyRef nref = tile->links[k].ref;
                        if (!nref) continue;
                        unsigned int salt, it, ip;
                        cnav->decodePolyId(nref, salt, it, ip);
                        int nidx = tileBase[it] + int(ip);
                        if (labels[size_t(nidx)]) continue;
                        if (!Passable(&tiles[it].polys[ip])) continue;
                        // Labelled when pushed, not when popped, so a polygon reached from several
                        // sides goes on the stack once.
                        labels[size_t(nidx)] = label;
                        stack.push_back(nidx);
                        stack.push_back(int(it));
                    }
                }
            }
        }
    }

    // The polygon a point stands in, found in its own tile only; 0 when it is not plainly inside
    // one (then the full nearest-polygon search decides). A point inside a polygon and within
    // climb height of it is at distance 0, so the nearest-polygon search picks the same one.
    dtPolyRef SnapInside(Vector3 p) const {
        const dtNavMesh* cnav = nav;
        float pos[3] = {p.x, p.y, p.z};
        int tx, ty;
        cnav->calcTileLoc(pos, &tx, &ty);
        const dtMeshTile* tl[kMaxLayersPerTile];
        // Several height layers may share this column and row, so each of them is tried.
        int nt = cnav->getTilesAt(tx, ty, tl, kMaxLayersPerTile);
        float verts[DT_VERTS_PER_POLYGON * 3];
        for (int t = 0; t < nt; ++t) {
            const dtMeshTile* tile = tl[t];
            const float climb = tile->header->walkableClimb;
            // A cheap height test that skips whole layers above or below the point.
            if (pos[1] < tile->header->bmin[1] - climb || pos[1] > tile->header->bmax[1] + climb) continue;
            const dtPolyRef base = cnav->getPolyRefBase(tile);
            for (int i = 0; i < tile->header->polyCount; ++i) {
                const dtPoly* poly = &tile->polys[i];
                if (!Passable(poly)) continue;
                for (int k = 0; k < poly->vertCount; ++k) dtVcopy(&verts[k * 3], &tile->verts[poly->verts[k] * 3]);
                // This test looks at x and z only, so it can succeed on a floor above or below;
                // the height check after it settles that.
                if (!dtPointInPolygon(pos, verts, poly->vertCount)) continue;
                float h;
                // A reference is the tile's base with the polygon's index in its low bits.
                dtPolyRef ref = base | dtPolyRef(i);
                if (dtStatusSucceed(query->getPolyHeight(ref, pos, &h)) && std::fabs(h - pos[1]) <= climb) return ref;
            }
        }
        return 0;
    }

    dtPolyRef SnapForLabel(Vector3 p) {
        // The direct lookup settles points plainly on the surface; points beside it, such as those
        // within a carved rim, go through the wider search.
        if (dtPolyRef ref = SnapInside(p)) return ref;
        float out[3];
        return Snap(p, out);
    }

    // Valid only after EnsureLabels for the current mesh, with a reference from that same mesh,
    // since it indexes without checks.
    int LabelOfRef(dtPolyRef ref) const {
        unsigned int salt, it, ip;
        nav->decodePolyId(ref, salt, it, ip);
        return labels[size_t(tileBase[it] + int(ip))];
    }

    // ------------------------------------------------------------------ agents
    AgentSlot* Slot(NavAgentId id) {
        // The low 16 bits hold the slot number plus 1 and the high 16 the generation: 0x00020003
        // is slot 2 in its second use. An id of 0 is thus rejected at once.
        std::uint32_t index = (id & 0xffffu);
        if (index == 0 || index > agents.size()) return nullptr;
        AgentSlot& s = agents[index - 1];
        return (s.alive && s.gen == (id >> 16)) ? &s : nullptr;
    }
    const AgentSlot* Slot(NavAgentId id) const { return const_cast<Impl*>(this)->Slot(id); }

    static unsigned char BaseFlags(const NavAgentParams& p) {
        unsigned char f = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        if (p.separation) f |= DT_CROWD_SEPARATION;
        if (p.avoidance) f |= DT_CROWD_OBSTACLE_AVOIDANCE;
        return f;
    }

    dtCrowdAgentParams CrowdParams(const AgentSlot& s) const {
        dtCrowdAgentParams p{};
        p.radius = s.params.radius;
        p.height = s.params.height;
        p.maxAcceleration = s.params.acceleration;
        // Stopping is done through a top speed of 0, so the agent keeps its target and route and
        // Resume needs no new search.
        p.maxSpeed = s.stopped ? 0.0f : s.params.speed;
        // Without a set range, five radii are used: 0.25 gives 1.25.
        p.collisionQueryRange = s.params.collisionQueryRange > 0 ? s.params.collisionQueryRange : s.params.radius * 5.0f;
        p.pathOptimizationRange = s.params.radius * 30.0f;
        p.separationWeight = s.params.separationWeight;
        p.updateFlags = s.flags;
        // Held to the four presets that SetupAvoidance fills.
        p.obstacleAvoidanceType = (unsigned char)std::clamp(s.params.avoidanceQuality, 0, 3);
        p.queryFilterType = 0;
        p.userData = nullptr;
        return p;
    }

    void PlaceAgent(AgentSlot& s) {
        s.crowdIndex = -1;
        // The slot stays alive with no crowd index, and AttachMesh places it when a crowd exists.
        if (!crowd || !enabled) return;
        s.flags = BaseFlags(s.params);
        dtCrowdAgentParams p = CrowdParams(s);
        float pos[3] = {s.pos.x, s.pos.y, s.pos.z};
        s.crowdIndex = crowd->addAgent(pos, &p);
        // The agent still exists for its owner and reports its stored position; it just does not
        // move.
        if (s.crowdIndex < 0) {
            Log::Warning("NavWorld: crowd is full; raise maxAgents");
            return;
        }
        if (s.hasTarget) RequestTarget(s);
    }

    bool RequestTarget(AgentSlot& s) {
        if (s.crowdIndex < 0 || !query) return false;
        float nearest[3];
        dtPolyRef ref = Snap(s.target, nearest);
        // The target stays in the slot although the request failed, so a later placement can try
        // again.
        if (!ref) return false;
        return crowd->requestMoveTarget(s.crowdIndex, ref, nearest);
    }

    void SnapshotAgents() {
        if (!crowd) return;
        for (AgentSlot& s : agents) {
            if (!s.alive || s.crowdIndex < 0) continue;
            const dtCrowdAgent* ag = crowd->getAgent(s.crowdIndex);
            s.pos = {ag->npos[0], ag->npos[1], ag->npos[2]};
            // Motion does not carry over to the next crowd; agents start again from rest.
            s.vel = {0, 0, 0};
            // The index belongs to a crowd about to be freed and must not be used with the next
            // one.
            s.crowdIndex = -1;
        }
    }

    void PushParams(AgentSlot& s) {
        // Nothing is lost here: PlaceAgent reads the slot's current parameters when the agent
        // enters a crowd.
        if (s.crowdIndex < 0) return;
        dtCrowdAgentParams p = CrowdParams(s);
        crowd->updateAgentParameters(s.crowdIndex, &p);
    }
};

// ====================================================================== NavWorld

NavWorld::NavWorld(NavBuildSettings settings) : m_impl(std::make_unique<Impl>()) { m_impl->settings = settings; }
NavWorld::~NavWorld() = default;

bool NavWorld::Build(const NavGeometry& geometry) {
    // Kept so that Rebuild can run again with a new radius without being handed the geometry.
    m_impl->geometry = geometry;
    m_impl->hasGeometry = true;
    return Rebuild();
}

bool NavWorld::Rebuild() {
    Impl& m = *m_impl;
    if (!m.hasGeometry) {
        Log::Error("NavWorld: nothing to rebuild, no geometry was given");
        return false;
    }
    if (!m.BuildCache()) return false;
    if (!m.enabled) return true;  // the mesh comes back with Enable
    return m.AttachMesh();
}

void NavWorld::SetRadiusOverride(bool on, float radius) {
    // Only recorded; the surface changes with the next build.
    m_impl->overrideOn = on;
    m_impl->overrideRadius = radius;
}
float NavWorld::buildRadius() const { return m_impl->BuildRadius(); }
float NavWorld::builtRadius() const { return m_impl->built ? m_impl->builtRadius : 0.0f; }

void NavWorld::Disable() {
    Impl& m = *m_impl;
    if (!m.enabled) return;
    // Must come before FreeRuntime, which destroys the crowd that holds the positions.
    m.SnapshotAgents();
    m.FreeRuntime();
    m.enabled = false;
    // Anything remembered for the old mesh, the labels among it, must count as out of date.
    ++m.meshVersion;
}

void NavWorld::Enable() {
    Impl& m = *m_impl;
    if (m.enabled) return;
    m.enabled = true;
    if (m.built) m.AttachMesh();
}

bool NavWorld::isEnabled() const { return m_impl->enabled; }
bool NavWorld::isBuilt() const { return m_impl->built; }
int NavWorld::polygonCount() const { return m_impl->nav ? m_impl->polyCount : 0; }

NavObstacleId NavWorld::AddObstacle(const NavBox& box, bool growByRadius) {
    Impl& m = *m_impl;
    NavObstacleId id = m.nextObstacle++;
    // After wrapping round, 0 is skipped because callers use it to mean no obstacle.
    if (m.nextObstacle == 0) m.nextObstacle = 1;
    Impl::Obstacle ob;
    ob.box = box;
    ob.grow = growByRadius;
    m.obstacles.emplace(id, ob);
    // Its place need not be noted here: onMesh starts false, so PlaceObstacles adds it.
    m.cacheDirty = true;
    return id;
}

bool NavWorld::SetObstacle(NavObstacleId id, const NavBox& box) {
    auto it = m_impl->obstacles.find(id);
    if (it == m_impl->obstacles.end()) return false;
    // Before the box is overwritten, so the place it leaves is noted for rebuilding.
    m_impl->Requeue(it->second);
    it->second.box = box;
    return true;
}

bool NavWorld::RemoveObstacle(NavObstacleId id) {
    auto it = m_impl->obstacles.find(id);
    if (it == m_impl->obstacles.end()) return false;
    m_impl->Requeue(it->second);
    m_impl->obstacles.erase(it);
    return true;
}

int NavWorld::obstacleCount() const { return int(m_impl->obstacles.size()); }

bool NavWorld::Flush() {
    Impl& m = *m_impl;
    // False means there is no live mesh. True says the mesh is up to date, not that it changed.
    if (!m.Ready()) return false;
    m.Flush();
    return true;
}

std::uint32_t NavWorld::meshVersion() const { return m_impl->meshVersion; }

NavPath NavWorld::CalculatePath(Vector3 from, Vector3 to) {
    Impl& m = *m_impl;
    NavPath result;
    if (!m.Ready()) return result;
    m.Flush();
    float spos[3], epos[3];
    dtPolyRef sref = m.Snap(from, spos), eref = m.Snap(to, epos);
    if (!sref || !eref) return result;
    int n = 0;
    dtStatus st = m.query->findPath(sref, eref, spos, epos, &m.filter, m.pathBuf.data(), &n, int(m.pathBuf.size()));
    if (dtStatusFailed(st) || n == 0) return result;
    // Detour also succeeds when it only gets close, so the route is complete only if it is not
    // flagged partial and its last polygon is the target's.
    bool complete = !(st & DT_PARTIAL_RESULT) && m.pathBuf[size_t(n) - 1] == eref;
    result.status = complete ? NavPathStatus::Complete : NavPathStatus::Partial;
    float end[3];
    // A partial route ends at the point of its last polygon nearest to the target instead of at
    // the target.
    if (complete) dtVcopy(end, epos);
    else m.query->closestPointOnPoly(m.pathBuf[size_t(n) - 1], epos, end, nullptr);
    // Pulling the route straight leaves at most a corner for each polygon crossed, plus both ends.
    int maxCorners = n + 2;
    m.cornerBuf.resize(size_t(maxCorners) * 3);
    int nc = 0;
    m.query->findStraightPath(spos, end, m.pathBuf.data(), n, m.cornerBuf.data(), nullptr, nullptr, &nc, maxCorners);
    result.corners.reserve(size_t(nc));
    for (int i = 0; i < nc; ++i)
        result.corners.push_back({m.cornerBuf[size_t(i) * 3], m.cornerBuf[size_t(i) * 3 + 1], m.cornerBuf[size_t(i) * 3 + 2]});
    return result;
}

bool NavWorld::HasCompletePath(Vector3 from, Vector3 to) {
    Impl& m = *m_impl;
    if (!m.Ready()) return false;
    m.Flush();
    float spos[3], epos[3];
    dtPolyRef sref = m.Snap(from, spos), eref = m.Snap(to, epos);
    if (!sref || !eref) return false;
    int n = 0;
    // Runs the full search but skips the corners. AreConnected answers the same kind of question
    // from labels, which is cheaper for repeated calls.
    dtStatus st = m.query->findPath(sref, eref, spos, epos, &m.filter, m.pathBuf.data(), &n, int(m.pathBuf.size()));
    return dtStatusSucceed(st) && n > 0 && !(st & DT_PARTIAL_RESULT) && m.pathBuf[size_t(n) - 1] == eref;
}

bool NavWorld::SamplePosition(Vector3 point, Vector3& result, float maxDistance) {
    Impl& m = *m_impl;
    if (!m.Ready()) return false;
    m.Flush();
    // A positive distance replaces the horizontal extents; zero or less falls back to the
    // configured ones and lifts the distance limit below.
    float ext[3] = {maxDistance, m.settings.queryExtents.y, maxDistance};
    float out[3];
    dtPolyRef ref = m.Snap(point, out, maxDistance > 0 ? ext : nullptr);
    if (!ref) return false;
    result = {out[0], out[1], out[2]};
    // The search area is a box, so a find near its corner can be up to 1.41 times too far away.
    // result is already written by then, so callers must go by the return value.
    return maxDistance <= 0 || DistXZ(point, result) <= maxDistance;
}

int NavWorld::ConnectivityLabel(Vector3 point) {
    Impl& m = *m_impl;
    if (!m.Ready()) return 0;
    m.Flush();
    // After the flush, which may raise meshVersion; the other order would read labels of the old
    // mesh.
    m.EnsureLabels();
    dtPolyRef ref = m.SnapForLabel(point);
    return ref ? m.LabelOfRef(ref) : 0;
}

bool NavWorld::AreConnected(Vector3 a, Vector3 b) {
    int la = ConnectivityLabel(a);
    // Without the zero test, two points that are both off the surface would count as connected.
    return la != 0 && la == ConnectivityLabel(b);
}

std::vector<int> NavWorld::ConnectivityLabels(const std::vector<Vector3>& points) {
    std::vector<int> out(points.size(), 0);
    Impl& m = *m_impl;
    if (!m.Ready()) return out;
    // One flush and one labelling serve all points, leaving a lookup for each.
    m.Flush();
    m.EnsureLabels();
    for (size_t i = 0; i < points.size(); ++i) {
        dtPolyRef ref = m.SnapForLabel(points[i]);
        out[i] = ref ? m.LabelOfRef(ref) : 0;
    }
    return out;
}

NavAgentId NavWorld::AddAgent(Vector3 position, const NavAgentParams& params) {
    Impl& m = *m_impl;
    int index;
    if (!m.freeAgents.empty()) {
        index = m.freeAgents.back();
        m.freeAgents.pop_back();
    } else {
        // The slot number plus 1 has to fit the low 16 bits of the id. 0 tells the caller there is
        // no room.
        if (m.agents.size() >= 0xfffe) return 0;
        index = int(m.agents.size());
        m.agents.emplace_back();
    }
    Impl::AgentSlot& s = m.agents[size_t(index)];
    // Saved before the slot is reset below. It wraps from 65535 to 1.
    std::uint16_t gen = std::uint16_t(s.gen + 1);
    if (gen == 0) gen = 1;
    s = Impl::AgentSlot{};
    s.gen = gen;
    s.alive = true;
    s.params = params;
    s.pos = position;
    // Without a mesh the agent waits in its slot and AttachMesh places it.
    if (m.Ready()) {
        m.Flush();
        m.PlaceAgent(s);
    }
    ++m.liveAgents;
    return (NavAgentId(gen) << 16) | NavAgentId(index + 1);
}

bool NavWorld::RemoveAgent(NavAgentId id) {
    Impl& m = *m_impl;
    Impl::AgentSlot* s = m.Slot(id);
    if (!s) return false;
    if (s->crowdIndex >= 0 && m.crowd) m.crowd->removeAgent(s->crowdIndex);
    s->alive = false;
    s->crowdIndex = -1;
    // The slot is kept and only listed as free, because erasing it would shift the others and
    // break their ids.
    m.freeAgents.push_back(int(s - m.agents.data()));
    --m.liveAgents;
    return true;
}

bool NavWorld::HasAgent(NavAgentId id) const { return m_impl->Slot(id) != nullptr; }
int NavWorld::agentCount() const { return m_impl->liveAgents; }

bool NavWorld::SetAgentParams(NavAgentId id, const NavAgentParams& params) {
    Impl::AgentSlot* s = m_impl->Slot(id);
    if (!s) return false;
    s->params = params;
    s->flags = Impl::BaseFlags(params);
    m_impl->PushParams(*s);
    return true;
}

bool NavWorld::GoTo(NavAgentId id, Vector3 target) {
    Impl& m = *m_impl;
    Impl::AgentSlot* s = m.Slot(id);
    if (!s) return false;
    // Stored before the mesh is needed, so a target given while disabled is taken up when
    // PlaceAgent runs.
    s->hasTarget = true;
    s->target = target;
    if (!m.Ready()) return false;
    m.Flush();
    if (s->crowdIndex < 0) return false;
    float nearest[3];
    dtPolyRef ref = m.Snap(target, nearest);
    if (!ref) return false;
    // The snapped point replaces the request, so distanceToDestination and the settling test
    // measure to a spot on the surface.
    s->target = {nearest[0], nearest[1], nearest[2]};
    unsigned char base = Impl::BaseFlags(s->params);
    // Update may have switched off separation and avoidance at the last target; they have to be
    // back for the new trip.
    if (s->flags != base) {
        s->flags = base;
        m.PushParams(*s);
    }
    return m.crowd->requestMoveTarget(s->crowdIndex, ref, nearest);
}

void NavWorld::Stop(NavAgentId id) {
    Impl::AgentSlot* s = m_impl->Slot(id);
    if (!s || s->stopped) return;
    s->stopped = true;
    m_impl->PushParams(*s);
}

void NavWorld::Resume(NavAgentId id) {
    Impl::AgentSlot* s = m_impl->Slot(id);
    if (!s || !s->stopped) return;
    s->stopped = false;
    m_impl->PushParams(*s);
}

bool NavWorld::hasDestination(NavAgentId id) const {
    const Impl::AgentSlot* s = m_impl->Slot(id);
    return s && s->hasTarget;
}

bool NavWorld::isOnNavMesh(NavAgentId id) const {
    const Impl& m = *m_impl;
    const Impl::AgentSlot* s = m.Slot(id);
    if (!s || !m.Ready() || s->crowdIndex < 0) return false;
    const dtCrowdAgent* ag = m.crowd->getAgent(s->crowdIndex);
    return ag->active && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

Vector3 NavWorld::position(NavAgentId id) const {
    const Impl& m = *m_impl;
    const Impl::AgentSlot* s = m.Slot(id);
    if (!s) return {};
    // Outside a crowd the slot's stored position counts.
    if (s->crowdIndex < 0 || !m.crowd) return s->pos;
    const float* p = m.crowd->getAgent(s->crowdIndex)->npos;
    return {p[0], p[1], p[2]};
}

Vector3 NavWorld::velocity(NavAgentId id) const {
    const Impl& m = *m_impl;
    const Impl::AgentSlot* s = m.Slot(id);
    if (!s || s->crowdIndex < 0 || !m.crowd) return {};
    const float* v = m.crowd->getAgent(s->crowdIndex)->vel;
    return {v[0], v[1], v[2]};
}

float NavWorld::distanceToDestination(NavAgentId id) const {
    const Impl::AgentSlot* s = m_impl->Slot(id);
    if (!s || !s->hasTarget) return 0.0f;
    return DistXZ(position(id), s->target);
}

bool NavWorld::Warp(NavAgentId id, Vector3 pos) {
    Impl& m = *m_impl;
    Impl::AgentSlot* s = m.Slot(id);
    if (!s) return false;
    // Removing and adding again makes the crowd look up the polygon at the new place and drops the
    // old route and speed.
    if (s->crowdIndex >= 0 && m.crowd) m.crowd->removeAgent(s->crowdIndex);
    s->crowdIndex = -1;
    s->pos = pos;
    // With no mesh the new position is kept for later, and that counts as success.
    if (!m.Ready()) return true;
    m.Flush();
    m.PlaceAgent(*s);
    return isOnNavMesh(id);
}

std::vector<NavAgentId> NavWorld::AgentsInBox(const NavBox& box) const {
    std::vector<NavAgentId> out;
    const Impl& m = *m_impl;
    for (size_t i = 0; i < m.agents.size(); ++i) {
        const Impl::AgentSlot& s = m.agents[i];
        if (!s.alive) continue;
        // Built the same way as in AddAgent, so it passes Slot.
        NavAgentId id = (NavAgentId(s.gen) << 16) | NavAgentId(i + 1);
        Vector3 p = position(id);
        // The position is at the agent's feet, so its height is allowed for; the same slack
        // applies above the box.
        if (std::fabs(p.y - box.center.y) > box.halfExtents.y + s.params.height) continue;
        float lx, lz;
        ToLocal(box, p, lx, lz);
        // The box is widened on each axis, with square corners, so an agent near a corner can
        // count although its circle does not touch. An agent exactly at the widened edge is
        // outside.
        float ex = box.halfExtents.x + s.params.radius, ez = box.halfExtents.z + s.params.radius;
        if (std::fabs(lx) < ex && std::fabs(lz) < ez) out.push_back(id);
    }
    return out;
}

int NavWorld::MoveAgentsOutOfBox(const NavBox& box) {
    Impl& m = *m_impl;
    int moved = 0;
    // Runs over a list of ids made beforehand, so warping agents cannot disturb the loop.
    for (NavAgentId id : AgentsInBox(box)) {
        Impl::AgentSlot* s = m.Slot(id);
        Vector3 p = position(id);
        float lx, lz;
        ToLocal(box, p, lx, lz);
        const float margin = 0.02f;
        // The margin puts the destination past the limit AgentsInBox uses, so a moved agent is not
        // found inside again.
        float ex = box.halfExtents.x + s->params.radius + margin, ez = box.halfExtents.z + s->params.radius + margin;
        struct Cand { float d; float x, z; };
        // The way out through each side and its length: with ex 1.27 and lx 1 it is 0.27 towards
        // +x and 2.27 towards -x.
        Cand c[4] = {{ex - lx, ex, lz}, {ex + lx, -ex, lz}, {ez - lz, lx, ez}, {ez + lz, lx, -ez}};
        // Nearest side first, so the loop takes the shortest way out that works.
        std::sort(std::begin(c), std::end(c), [](const Cand& a, const Cand& b) { return a.d < b.d; });
        Vector3 dest = p;
        bool found = false;
        if (m.Ready()) {
            m.Flush();
            for (const Cand& k : c) {
                Vector3 w = FromLocal(box, k.x, k.z, p.y);
                float ext[3] = {s->params.radius, m.settings.queryExtents.y, s->params.radius};
                float out[3];
                dtPolyRef ref = m.Snap(w, out, ext);
                // The snapped point must lie almost where it was asked for; a larger shift means
                // that spot is off the surface, for example within a wall's rim.
                if (ref && DistXZ(w, {out[0], out[1], out[2]}) < 0.05f) {
                    dest = {out[0], out[1], out[2]};
                    found = true;
                    break;
                }
            }
        }
        // With no usable side, or no mesh, the shortest way out is taken regardless.
        if (!found) dest = FromLocal(box, c[0].x, c[0].z, p.y);
        Warp(id, dest);
        ++moved;
    }
    return moved;
}

void NavWorld::Update(float dt) {
    Impl& m = *m_impl;
    if (!m.Ready() || !m.crowd) return;
    m.Flush();
    // Read and cleared together, so one mesh change leads to one round of new requests.
    const bool replan = m.replanPartial;
    m.replanPartial = false;
    for (Impl::AgentSlot& s : m.agents) {
        if (!s.alive || s.crowdIndex < 0) continue;
        const dtCrowdAgent* ag = m.crowd->getAgent(s.crowdIndex);
        if (ag->state == DT_CROWDAGENT_STATE_INVALID) {
            // Lost its polygon (a bar closed over it): put it back on the nearest one.
            s.pos = {ag->npos[0], ag->npos[1], ag->npos[2]};
            // Its slot index is about to change, and ag must not be used afterwards, hence the
            // continue below. PlaceAgent also asks for the target again.
            m.crowd->removeAgent(s.crowdIndex);
            m.PlaceAgent(s);
            continue;
        }
        // Only agents whose route ended short ask again; those with a full route are left to the
        // crowd's own checks.
        if (replan && s.hasTarget && ag->partial && ag->targetState == DT_CROWDAGENT_TARGET_VALID) m.RequestTarget(s);
        unsigned char want = Impl::BaseFlags(s.params);
        if (s.hasTarget && s.params.settleAtTarget) {
            const float* p = m.crowd->getAgent(s.crowdIndex)->npos;
            float dx = p[0] - s.target.x, dz = p[2] - s.target.z;
            // Squares are compared to spare the root. Within the settle distance the agent stops
            // pushing away from others, so several sent to one spot can come to rest.
            if (dx * dx + dz * dz < s.params.settleDistance * s.params.settleDistance)
                want &= (unsigned char)~(DT_CROWD_SEPARATION | DT_CROWD_OBSTACLE_AVOIDANCE);
        }
        // The crowd is told only when the flags differ, so a settled agent costs no update each
        // frame.
        if (want != s.flags) {
            s.flags = want;
            m.PushParams(s);
        }
    }
    // Last, so this step already uses the repaired agents, new targets and flags.
    m.crowd->update(dt, nullptr);
}

}  // namespace engine
