#include "puzzle/UndoData.h"

// Placeholder bodies; replaced by the real behaviour.
namespace Tarn {
void UndoData::ResetCrowd() {}
void LevelUndoData::AddData(PlugDoor*, Crowd*, Crowd*, const std::vector<PlugDoor*>&) {}
}  // namespace Tarn
