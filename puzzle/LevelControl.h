#pragma once
// The controller of one level while it is played: crowds, plug doors, arrival sensors, the level
// state, encounter resolution, boosters, endings and undo.
#include <functional>
#include <string>
#include <vector>

#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"
#include "puzzle/PuzzleTypes.h"
#include "puzzle/UndoData.h"

class Crowd;
class PlugDoor;
class Human;
class CheckHumanAttacked;

class LevelControl : public Tarn::_BaseBehaviour, public Tarn::IEventStart {
public:
    StateLevel stateLevel = StateLevel::Idle;
    std::vector<Crowd*> crowds;
    std::vector<PlugDoor*> plugDoors;  // in set-up order
    int numberHuman = 0;
    std::string checkHumanTemplate;  // template name, from the game configuration
    std::vector<CheckHumanAttacked*> checkHumanAttackeds;
    int indexCheck = 0;
    int numberActiveTouch() const { return m_NumberActiveTouch; }
    bool isCrowdRun = false;
    Tarn::LevelUndoData lvlUndoData;
    int indexCrowdBegin = -1;
    int indexCrowdEnd = -1;
    std::vector<Human*> listHumanAttacked;
    Human* humanAttack = nullptr;

    bool IsEndGame() const { return stateLevel == StateLevel::Win || stateLevel == StateLevel::GameOver; }
    Crowd* EnemyCrowd() const;
    bool IsHaveEnemy() const { return EnemyCrowd() != nullptr; }
    bool IsCanUndo() const { return !lvlUndoData.listData.empty() && !isCrowdRun; }

    // IEventStart / IEventBehaviour
    bool IsActive() override;
    void BehaviourStart() override {}

    void GetAllCrow();
    void InitLLevel();
    void CollapsePositionCrowdGroup(float valueCollapse);

    // Encounter resolution.
    void RunCheckCrowd();
    void ResetColorHuman();
    void CheckActiveTouch();

    // Undo.
    void SetUndoData(PlugDoor* door);
    void UndoLevel();
    void DoUndo(int deltaId, const Tarn::UndoCrowdData& crowData, std::function<void()> onCompleted);

    void MoveKeyToLock(Crowd* crowdKey);
    void KillRandomEnemy(int amount);
    void AddAlly(int amount);
    Crowd* GetCrowdToKill();

    void ShowWin();
    void ShowDancer();
    bool CheckAllHumanGreen();
    bool CheckAllHumanRed();
    bool CheckOneCrowdGreen();
    bool CheckCrowdGreen(int indexCrowd);
    std::string GetNumberIndex() const;

    // Every plug door of the level in hierarchy order (undo works in this order).
    std::vector<PlugDoor*> LevelDoorsInHierarchy() const;

    // Forgets the undo history. Boosters that change member lists or colours outside a move call
    // it, because a record cannot take such changes back.
    void ClearUndoHistory() { lvlUndoData.listData.clear(); }
    // Boosters that arrive while an encounter or an undo runs wait for its end (a human killed
    // mid-run would never arrive); these count the waiting ones.
    int PendingKillEnemy() const { return m_PendingKill; }
    int PendingAddAlly() const { return m_PendingAlly; }

private:
    void InstanCheckHumanAttaced(int count);
    void AddObstacle();
    void SetActiveDecor();
    void Dispatch();
    void LockInput();
    void LoseSequence();
    void EnsureSensors(int count);
    void GiveInputBack();
    void ApplyPendingBoosters();
    void StartWalkBack(const Tarn::UndoData& record);
    void CheckEndAfterGrey();

    int m_NumberActiveTouch = 0;
    bool m_InEncounter = false;      // between a chosen pair and its last arrival
    bool m_HavePendingRecord = false;
    Tarn::UndoCrowdData m_PendingRun;       // both crowds as they were when the pair was chosen
    Tarn::UndoCrowdData m_PendingAttacked;
    int m_PendingKill = 0;
    int m_PendingAlly = 0;
    int m_NumberBegin = 0;  // N_b of the current encounter
    int m_NumberEnd = 0;    // N_e of the current encounter
};
