#pragma once
// The main camera and its extent in world units. The camera type lives in a higher layer, so the
// helper keeps the camera as a component reference and takes its orthographic size and aspect
// ratio as numbers; the layer that owns cameras installs `findMainCam`, which the dispatcher runs
// when it builds its receivers (it should look up the main camera and call SetMainCam).
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

class CameraHelper {
public:
    static inline engine::Ref<engine::Component> MainCam;
    static inline float MainCamHalfHeight = 0;
    static inline float MainCamHeight = 0;
    static inline float MainCamHalfWidth = 0;
    static inline float MainCamWidth = 0;

    static inline std::function<void()> findMainCam;

    static void SetMainCam(engine::Component* camera, float orthographicSize, float aspect) {
        MainCam = camera;
        MainCamHalfHeight = orthographicSize;
        MainCamHeight = orthographicSize * 2;
        MainCamHalfWidth = orthographicSize * aspect;
        MainCamWidth = MainCamHalfWidth * 2;
    }
    static float GetCamHeight(float orthographicSize) { return orthographicSize * 2; }
    // Runs the installed finder, if any.
    static void FindMainCam() {
        if (findMainCam) findMainCam();
    }

};
