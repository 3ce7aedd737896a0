#pragma once
// The main camera and its extent in world units.
#include "engine/core/Object.h"
#include "engine/world/Camera.h"

class CameraHelper {
public:
    static inline engine::Ref<engine::Camera> MainCam;
    static inline float MainCamHalfHeight = 0;
    static inline float MainCamHeight = 0;
    static inline float MainCamHalfWidth = 0;
    static inline float MainCamWidth = 0;

    static void SetMainCam(engine::Camera* camera) {
        MainCam = camera;
        if (!camera) return;
        MainCamHalfHeight = camera->orthographicSize;
        MainCamHeight = GetCamHeight(*camera);
        MainCamHalfWidth = camera->orthographicSize * camera->aspect();
        MainCamWidth = MainCamHalfWidth * 2;
    }
    static float GetCamHeight(const engine::Camera& camera) { return camera.orthographicSize * 2; }
    // Records the scene's main camera (the dispatcher calls this when it builds its receivers).
    static void FindMainCam() { SetMainCam(engine::Camera::main()); }
};
