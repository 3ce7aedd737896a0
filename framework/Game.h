#pragma once
// The run record: feature switches (mostly set by A/B tests) and the state of the level in
// progress. Never saved; one instance for the whole run, made on its first Pool::Get.
#include <chrono>

#include "framework/BaseBehaviourAccessors.h"

namespace Tarn {

enum class GameState { Playing = 0, Win = 1, Lose = 2 };

// Wall-clock moment; the default value is the zero date.
using DateTime = std::chrono::system_clock::time_point;

class Game : public IData {
public:
    bool isDebugReset = false;  // true: the player record is never saved again in this run
    int emptyData = 0;
    float timeDelayFullAds = 0;
    DateTime timeStartLevel{};
    DateTime timeEndLevel{};
    GameState gameState = GameState::Playing;
    int levelVer = 1;
    bool isAllGreenWin = false;
    bool isHidenNumberHuman = false;
    bool isCheckIgnoreNullLevel = true;
    bool isFastForwardPull = false;
    bool isShakePin = false;
    bool isVibrationPlug = false;
    bool isLargerPull = false;
    bool isHumanNighWall = false;
    bool isVibrationMerge = false;
    bool isMessageBubble = false;
    bool isDirectionPlug = false;
    bool isSlidingPlug = false;
    bool isShowRate = true;
    bool isInAppRating = false;
    bool isUseLevelProcedural = false;
    bool isFlipLevel = false;
    bool isHaveBtnAddAlly = false;
    bool isHaveBtnKillEnemy = false;
    bool isHaveUndo = false;
    bool isAltModelTheme = false;
    bool isUseAltIdle = false;
    bool isHaveStartEffect = false;
    bool isHaveTutorial = false;
    bool isLevelNoDecor = false;

    // Whole seconds from level start to level end, fraction cut off.
    int TimeFinishLevel() const;
    bool IsWin() const { return gameState == GameState::Win; }
    void SetGameState(GameState state) { gameState = state; }
    void SetTimeStartLevel();
    void SetTimeEndLevel();
};

}  // namespace Tarn
