/*
 * Moves one bar of the play field between two fixed ends and hands the result to the crowd logic.
 * A tap enters through OnPointerDown and flips the bar; with isSlidingPlug on, the swipe handlers
 * drag it instead and CheckSliding snaps it to the nearer end. Both routes clear isCanTouch and
 * set isBlockUi first, travel through StartSlide and finish in AfterPlayerMove. Outside a drag,
 * statePlug names the end the bar rests on or is heading for: m_PositionMax01 when Open,
 * m_PositionMax02 when Close. Start captures both ends, so it has to run before a move is asked
 * for.
 */
#include "puzzle/PlugDoor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Device.h"
#include "engine/platform/Sound.h"
#include "engine/render/Render.h"
#include "engine/world/Camera.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "level/GameConfig.h"
#include "puzzle/Constant.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PuzzleTemplates.h"
#include "puzzle/TouchPlugDoor.h"

namespace {

constexpr float kSlideSeconds = 0.2f;
constexpr float kShakeDistance = 0.2f;
// One step of the shake; out and back take two, so a whole shake lasts 0.1 s, half a slide.
constexpr float kShakeStepSeconds = 0.05f;

Tarn::Game* GameRecord() { return Tarn::_BaseBehaviour::Game(); }
Tarn::GamePlayGroup* Group() { return Tarn::_BaseBehaviour::GamePlay(); }
TouchPlugDoor* Touch() {
    auto* gp = Group();
    return gp ? gp->touchPlug : nullptr;
}
// Takes a pointer to a bool member of the game record, so one null test serves every option.
// Without a game record each option reads as off.
bool Flag(bool Tarn::Game::*flag) {
    Tarn::Game* g = GameRecord();
    return g && g->*flag;
}

// clamp(v, a, b): a if v < a, else b if v > b, else v; the bounds are not reordered.
float ClampRaw(float v, float a, float b) {
    // The lower bound is tested first, so it wins when the bounds come in reversed: ClampRaw(2, 3,
    // 1) gives 3, while ClampRaw(5, 3, 1) gives 1.
    if (v < a) return a;
    if (v > b) return b;
    return v;
}

float Sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }
// span × ratio, evaluated in hundredths as the swipe geometry wants it.
float SpanTimes(float span, float ratio) { return span * (ratio * 100.0f) / 100.0f; }

// A copy of a sprite object and its children (names, local poses, layers, sprite renderers).
engine::Entity* CopySpriteTree(const engine::Entity& src, engine::Entity* parent) {
    // The active state is not copied, so the caller has to switch the copy on itself. Sprites and
    // materials are taken over by assignment from the source renderer.
    engine::Entity* go = src.scene()->CreateObject(src.name(), parent);
    const engine::Transform& st = src.transform();
    go->transform().SetPos(st.pos());
    go->transform().SetRot(st.rot());
    go->transform().SetScale(st.scale());
    go->layer = src.layer;
    if (auto* sr = src.Get<engine::SpriteRenderer>()) {
        auto* r = go->Add<engine::SpriteRenderer>();
        r->sprite = sr->sprite;
        r->color = sr->color;
        r->size = sr->size;
        r->flipX = sr->flipX;
        r->materials = sr->materials;
        r->visible = sr->visible;
    }
    for (auto& ch : src.children()) CopySpriteTree(*ch, go);
    return go;
}

}  // namespace

// Plays without looking at the player's vibration setting; the callers here test it first.
// Haptic() below makes that test itself.
void PlugDoor::PlayHapticMedium() { engine::Device::Current().PlayHaptic(engine::HapticPattern::MediumImpact); }

namespace {

void Haptic(engine::HapticPattern pattern) {
    if (auto* p = Tarn::_BaseBehaviour::PlayerData(); p && p->vibration) engine::Device::Current().PlayHaptic(pattern);
}

}  // namespace

void PlugDoor::RefuseNotNow() {
    // Input is blocked while crowds run: a small "not now" the player can feel and hear.
    engine::PlaySound(engine::SoundEffect::NotNow);
    Haptic(engine::HapticPattern::Selection);
}

void PlugDoor::RefuseLocked() {
    // Locked: the bar shakes, its lock jumps, a buzz and a warning pulse.
    engine::PlaySound(engine::SoundEffect::Locked);
    Haptic(engine::HapticPattern::Warning);
    // A locked door can lack a lock object when AddLockPlug could not create one; the sound and
    // the buzz above still tell the player.
    if (!lockPlug) return;
    engine::Ref<engine::Entity> lock = lockPlug;
    engine::Vector3 s = lock->transform().scale();
    m_LockPulse.Kill();
    engine::Sequence seq = engine::Tween::NewSequence();
    seq.Append(engine::Tween::Scale(&lock->transform(), s * 1.35f, 0.08f))
        .Append(engine::Tween::Scale(&lock->transform(), s, 0.12f));
    seq.SetTarget(lock.get());
    m_LockPulse = seq;
}

void PlugDoor::Start() {
    if (!positionOpen || !positionClose) {
        // The markers fall back as a pair: if either is missing, both are replaced, so direction
        // is not measured between a scene marker and a default one.
        positionOpen = pointMax02;
        positionClose = pointMax01;
    }
    // World positions are copied once here. Slides, snaps and shakes use these copies, so moving a
    // marker afterwards does not shift the ends of the travel.
    if (pointMax01) m_PositionMax01 = pointMax01->position();
    if (pointMax02) m_PositionMax02 = pointMax02->position();
    if (transform().childCount() > 0) {
        engine::Transform* first = transform().GetChild(0);
        engine::Vector3 p = first->pos();
        first->SetPos({p.x, 0.636f, p.z});
    }
    SetSizeClick();
    InitArrow();
    if (positionOpen && positionClose) direction = Constant::GetDirection(positionOpen->position(), positionClose->position());
    if (Flag(&Tarn::Game::isSlidingPlug)) {
        // SetTypePlug needs the markers settled above and measures direction again from close to
        // open, replacing the value just computed. On_Swipe relies on that sign and on the limits
        // from SetPositionMax.
        SetTypePlug();
        SetPositionMax();
    }
    auto* gp = Group();
    // Doors join the level's list as their Start runs. Without a current level the door only logs
    // and carries on with its lock.
    if (!gp || !gp->levelCurrent) engine::Log::Error("Null");
    else gp->levelCurrent->plugDoors.push_back(this);
    AddLockPlug();
}

void PlugDoor::OnEnable() {
    // The option is read only when the door is enabled; a later change of isSlidingPlug takes
    // effect for the swipe handlers at the next enable.
    if (Flag(&Tarn::Game::isSlidingPlug)) Subscribe();
    SwipeStart = false;
}

void PlugDoor::OnDisable() { Unsubscribe(); }

void PlugDoor::OnDestroy() {
    Unsubscribe();
    // The arrow animation repeats forever, so it has to be stopped explicitly when the door goes.
    tweener.Kill();
}

void PlugDoor::Subscribe() {
    // A non-zero first id means the three handlers are already registered, so a repeated enable
    // does not deliver each gesture twice.
    if (m_SwipeSubs[0]) return;
    auto& swipes = engine::Runtime::Get().Service<engine::SwipeDetector>();
    // The handlers hold a Ref and test it, so a gesture arriving after the door is gone does
    // nothing.
    engine::Ref<PlugDoor> self(this);
    m_SwipeSubs[0] = swipes.Subscribe(engine::SwipeEvent::Start, [self](const engine::Gesture& g) {
        if (self) self->On_SwipeStart(g);
    });
    m_SwipeSubs[1] = swipes.Subscribe(engine::SwipeEvent::Swipe, [self](const engine::Gesture& g) {
        if (self) self->On_Swipe(g);
    });
    m_SwipeSubs[2] = swipes.Subscribe(engine::SwipeEvent::End, [self](const engine::Gesture& g) {
        if (self) self->On_SwipeEnd(g);
    });
}

void PlugDoor::Unsubscribe() {
    if (!m_SwipeSubs[0]) return;
    // The runtime may already be gone during shutdown, hence the null test. The ids are zeroed
    // either way, which makes the second call, from OnDestroy after OnDisable, return at once.
    if (auto* rt = engine::Runtime::Current()) {
        auto& swipes = rt->Service<engine::SwipeDetector>();
        for (int& id : m_SwipeSubs) {
            swipes.Unsubscribe(id);
            id = 0;
        }
    }
    for (int& id : m_SwipeSubs) id = 0;
}

void PlugDoor::SetSizeClick() {
    auto* box = entity()->Get<engine::BoxShape>();
    if (!box) return;
    box->size.z = Flag(&Tarn::Game::isLargerPull) ? 2.5f : 1.89f;
}

void PlugDoor::SetMaterialLock(bool lockPin) {
    auto* config = Tarn::_BaseBehaviour::Config();
    if (!config) return;
    const auto& m = config->materialConfig;
    engine::MaterialRef pin = PuzzleAssets::Material(lockPin ? m.materialPinGray : m.materialPinYellow);
    engine::MaterialRef wall = PuzzleAssets::Material(lockPin ? m.materialWallGray : m.materialWall);
    for (auto* r : meshPin)
        if (r) r->SetMaterial(pin);
    for (auto* r : meshWall)
        if (r) r->SetMaterial(wall);
}

void PlugDoor::AddLockPlug() {
    if (!isLock) return;
    auto* config = Tarn::_BaseBehaviour::Config();
    engine::Transform* parent = transform().parent();
    engine::Entity* lock =
        config ? PuzzleAssets::Instantiate(config->templateLock, parent ? parent->entity() : nullptr) : nullptr;
    if (lock) {
        lockPlug = lock;
        engine::Vector3 scale = engine::Vector3::One();
        // Cancels the parent's scale so the lock keeps its world size: under an unrotated parent
        // scaled by 2, this gives 0.5 on each axis.
        if (parent) scale = parent->worldToLocalMatrix().MulVector(engine::Vector3::One());
        lock->transform().SetScale(scale);
        lock->transform().set_position(transform().position() + engine::Vector3{0, 1, -0.3f});
        auto* lockBody = lock->Get<engine::PhysicsBody>();
        if (!lockBody) lockBody = lock->Add<engine::PhysicsBody>();
        auto* body = entity()->Get<engine::PhysicsBody>();
        if (!body) body = entity()->Add<engine::PhysicsBody>();
        // The bar is placed by tweens and drags rather than by forces. The weld to the lock's body
        // below ties the two together, so both bodies must exist before the joint is set.
        body->movedByCode = true;
        auto* joint = entity()->Get<engine::WeldJoint>();
        if (!joint) joint = entity()->Add<engine::WeldJoint>();
        joint->SetWeldedTo(lockBody);
    } else {
        engine::Log::Error("Null");
    }
    // Runs even when no lock object was created, so a locked door is grey in either case.
    SetMaterialLock(true);
}

void PlugDoor::UpdateArrowSprites() {
    const bool closed = statePlug == StatePlug::Close;
    for (auto* t : listArrow) {
        if (!t) continue;
        if (auto* sr = t->entity()->Get<engine::SpriteRenderer>())
            sr->sprite = spriteDirection[closed ? 0 : 1];
        engine::Vector3 s = t->scale();
        // Mirrors the arrow by the sign of its x scale; the previous x size is overwritten with 1
        // or -1, while y and z are kept.
        t->SetScale({closed ? 1.0f : -1.0f, s.y, s.z});
    }
}

void PlugDoor::StartArrowTween() {
    if (!gameObjecArrow) return;
    // The arrow starts from path[0] and runs to path[1], jumping back on each repeat. Callers that
    // change the path must kill the old tween first, since both would move the same transform.
    gameObjecArrow->SetPos(path[0]);
    tweener = engine::Tween::LocalPath(gameObjecArrow, {path[1]}, speedArrow)
                  .SetSpeedBased()
                  .Easing(engine::Ease::Linear)
                  .Repeat(-1, engine::RepeatMode::Restart);
}

void PlugDoor::InitArrow() {
    if (!Flag(&Tarn::Game::isDirectionPlug) || !iconDirection) return;
    engine::Entity* arrow = CopySpriteTree(*iconDirection->entity(), entity());
    arrow->SetActive(true);
    gameObjecArrow = &arrow->transform();
    listArrow.clear();
    for (int i = 0; i < gameObjecArrow->childCount(); ++i) listArrow.push_back(gameObjecArrow->GetChild(i));
    UpdateArrowSprites();
    path[0] = gameObjecArrow->pos();
    if (beginCylinder) path[0].x = transform().ToLocal(beginCylinder->position()).x - 0.7f;
    // Copying the start point keeps y and z equal at both ends, so the arrow travels along the
    // door's local x only.
    path[1] = path[0];
    if (endCylinder) path[1].x = endCylinder->pos().x;
    StartArrowTween();
}

void PlugDoor::StartSlide(engine::Vector3 target, std::function<void()> onComplete) {
    // A shake and a slide both write the bar's position. Stopping them first leaves one tween in
    // charge, starting from wherever the bar is now.
    m_Shake.Kill();
    m_Slide.Kill();
    m_Slide = engine::Tween::Move(this, target, kSlideSeconds).OnComplete(std::move(onComplete));
}

void PlugDoor::TogPlugDoor(std::function<void()> callBack) {
    engine::Vector3 target;
    if (statePlug == StatePlug::Close) {
        target = m_PositionMax01;
        // The state changes before the bar moves, so code that reads statePlug during the slide
        // sees the destination.
        statePlug = StatePlug::Open;
    } else {
        target = m_PositionMax02;
        statePlug = StatePlug::Close;
    }
    engine::Ref<PlugDoor> self(this);
    StartSlide(target, [self, callBack = std::move(callBack)] {
        if (!self) return;
        PlugDoor* d = self.get();
        if (Flag(&Tarn::Game::isDirectionPlug) && d->gameObjecArrow) {
            d->UpdateArrowSprites();
            d->tweener.Kill();
            // The arrow turns round only on arrival: its endless tween is stopped, the two path
            // ends are swapped and a new run starts the other way.
            std::swap(d->path[0], d->path[1]);
            d->StartArrowTween();
        }
        if (self && callBack) callBack();
    });
    engine::PlaySound(engine::SoundEffect::Slide);
    Tarn::EventController::RaiseEvent(Tarn::EventList::GamePlay::ON_START_MOVE_DOOR);
}

void PlugDoor::TogPlugDoor(StatePlug state, std::function<void()> onCompleted) {
    // A door already in the requested state returns without calling onCompleted and without
    // raising the event, so a caller counting completions must not count such a door.
    if (state == statePlug) return;
    statePlug = state;
    engine::Ref<PlugDoor> self(this);
    StartSlide(state == StatePlug::Close ? m_PositionMax02 : m_PositionMax01,
               [self, onCompleted = std::move(onCompleted)] {
                   if (self && onCompleted) onCompleted();
               });
    Tarn::EventController::RaiseEvent(Tarn::EventList::GamePlay::ON_START_MOVE_DOOR);
}

void PlugDoor::CheckSliding(std::function<void()> callBack) {
    engine::Vector3 p = transform().position();
    float d1 = engine::Vector3::Distance(p, m_PositionMax01);
    float d2 = engine::Vector3::Distance(p, m_PositionMax02);
    engine::Vector3 target;
    // The nearer end wins and an exact tie closes the bar: distances 0.4 and 1.6 open it, 1.0 and
    // 1.0 close it. A bar let go near its starting end returns there, and the callback still runs.
    if (d1 < d2) {
        target = m_PositionMax01;
        statePlug = StatePlug::Open;
    } else {
        target = m_PositionMax02;
        statePlug = StatePlug::Close;
    }
    engine::Ref<PlugDoor> self(this);
    StartSlide(target, [self, callBack = std::move(callBack)] {
        if (self && callBack) callBack();
    });
}

void PlugDoor::ShakePlug() {
    // Starts from the resting end for the current state, not from the present position, so a shake
    // interrupted by another still finishes exactly on that end.
    engine::Vector3 a = statePlug == StatePlug::Close ? m_PositionMax02 : m_PositionMax01;
    engine::Vector3 b = statePlug == StatePlug::Close ? m_PositionMax01 : m_PositionMax02;
    engine::Vector3 out = a + Constant::GetDirection(a, b) * kShakeDistance;
    m_Shake.Kill();
    engine::Sequence s = engine::Tween::NewSequence();
    s.Append(engine::Tween::Move(this, out, kShakeStepSeconds)).Append(engine::Tween::Move(this, a, kShakeStepSeconds));
    s.SetTarget(this);
    m_Shake = s;
}

void PlugDoor::AfterPlayerMove() {
    if (auto* gp = Group()) {
        // The interface is released and the crowds are collapsed before the run check looks at
        // them. isCanTouch is not given back here, so further moves stay refused until it is set
        // elsewhere.
        gp->isBlockUi = false;
        gp->OneCollapsePositionCrowd();
        gp->CheckCrowdRun(this);
    }
}

void PlugDoor::OnPointerDown(const engine::PointerEventData&) {
    if (Flag(&Tarn::Game::isSlidingPlug)) return;
    TouchPlugDoor* touch = Touch();
    if (!touch || touch->isDragEnabled) return;  // the drag handler owns touches when enabled
    // Tested before the lock, so a locked door touched while input is blocked answers "not now".
    // The speed-up and the shake depend on isShakePin; a locked door shakes regardless.
    if (!touch->isCanTouch) {
        RefuseNotNow();
        if (!Flag(&Tarn::Game::isShakePin)) return;
        if (Flag(&Tarn::Game::isFastForwardPull))
            if (auto* gp = Group()) gp->SetMoveScale();
        ShakePlug();
        return;
    }
    if (isLock) {
        ShakePlug();
        RefuseLocked();
        return;
    }
    if (auto* p = Tarn::_BaseBehaviour::PlayerData(); p && p->vibration) PlayHapticMedium();
    engine::PlaySound(engine::SoundEffect::Tap);
    // Cleared before the slide starts, so a second tap during the 0.2 s of travel is refused
    // rather than reversing the bar.
    touch->isCanTouch = false;
    if (auto* gp = Group()) gp->isBlockUi = true;
    engine::Ref<PlugDoor> self(this);
    TogPlugDoor([self] {
        if (self) self->AfterPlayerMove();
    });
}

engine::Vector3 PlugDoor::GetTouchPoint() {
    engine::Vector3 screen{m_PointerScreen.x, m_PointerScreen.y, 0};
    auto* gp = Group();
    // Drag distances are measured in the UI camera's world space. Without that camera the raw
    // screen position is returned, so the distances are then in pixels.
    if (gp && gp->cameraViewUi) return gp->cameraViewUi->ScreenToWorldPoint(screen);
    return screen;
}

void PlugDoor::On_SwipeStart(const engine::Gesture& gesture) {
    TouchPlugDoor* touch = Touch();
    auto* gp = Group();
    if (!touch || !gp || !gp->cameraViewMap) return;
    const bool canTouch = touch->isCanTouch;
    m_PointerScreen = gesture.position;
    // The ray goes through the press point: a swipe is recognised only once the finger has moved
    // some pixels, by which time it may have left a thin bar.
    engine::Ray ray = gp->cameraViewMap->RayThroughScreen({gesture.startPosition.x, gesture.startPosition.y, 0});
    if (!engine::Physics::Raycast(ray, raycastHit, 100.0f, touch->layerPlug)) return;
    engine::Entity* hit = raycastHit.entity();
    // Every subscribed door receives the same gesture; only the one whose collider, or a child's,
    // is hit by the ray goes on.
    if (!hit || hit->FindUpward<PlugDoor>() != this) return;
    if (!canTouch) {
        RefuseNotNow();
        if (!Flag(&Tarn::Game::isShakePin)) return;
        if (Flag(&Tarn::Game::isFastForwardPull)) gp->SetMoveScale();
        ShakePlug();
        return;
    }
    if (isLock) {
        ShakePlug();
        RefuseLocked();
        return;
    }
    engine::PlaySound(engine::SoundEffect::Tap);
    if (auto* p = Tarn::_BaseBehaviour::PlayerData(); p && p->vibration) PlayHapticMedium();
    touch->isCanTouch = false;
    gp->isBlockUi = true;
    SwipeStart = true;
    // The drag origin is the finger's current position, not the press point used for the ray, so
    // the pixels spent on recognising the swipe do not make the bar jump.
    engine::Vector3 t = GetTouchPoint();
    startMousePos = {t.x, t.y};
}

void PlugDoor::On_Swipe(const engine::Gesture& gesture) {
    if (!SwipeStart) return;
    using engine::SwipeDirection;
    const bool horizontal = directionPlug == DirectionPlug::MoveHorizontal;
    // Steps across the bar's own axis are ignored, so a sideways wobble does not move a vertical
    // bar.
    if (horizontal && gesture.swipe != SwipeDirection::Left && gesture.swipe != SwipeDirection::Right) return;
    if (!horizontal && gesture.swipe != SwipeDirection::Up && gesture.swipe != SwipeDirection::Down) return;
    m_PointerScreen = gesture.position;
    TouchPlugDoor* touch = Touch();
    const float s = touch ? touch->speedSliding : 0.8f;
    const engine::Vector3 t = GetTouchPoint();
    engine::Vector3 p = transform().position();
    const bool diagonal = direction.x != 0 && direction.z != 0;
    const float spanX = Right - Left;
    const float spanZ = std::fabs(Up - Down);
    if (horizontal) {
        p.x = ClampRaw(p.x + (t.x - startMousePos.x) * s, Left, Right);
        if (diagonal && spanX != 0) {
            // A slanted bar derives z from its progress along x. With Left 0, Right 4, Down 2, Up
            // 0 and direction.x positive, x = 1 gives f = 0.25 and z = 2 - 0.5 = 1.5. Sign is
            // needed because Up can be the smaller number.
            float f = direction.x > 0 ? (p.x - Left) / spanX : (Right - p.x) / spanX;
            p.z = Down + Sign(Up - Down) * SpanTimes(spanZ, f);
        }
    } else {
        float z = p.z + (t.y - startMousePos.y) * s;
        if (diagonal && direction.z <= 0) p.z = ClampRaw(z, Up, Down);
        else p.z = ClampRaw(z, Down, Up);
        if (diagonal && spanZ != 0) {
            // The same idea with z leading: Left 0, Right 4, Down 0, Up 2 and direction.x positive
            // turn z = 0.5 into g = 0.25 and x = 1.
            float g = direction.x > 0 ? std::fabs(p.z - Down) / spanZ : std::fabs(p.z - Up) / spanZ;
            p.x = Left + SpanTimes(spanX, g);
        }
    }
    transform().set_position(p);
}

void PlugDoor::On_SwipeEnd(const engine::Gesture& gesture) {
    if (!SwipeStart) return;
    m_PointerScreen = gesture.position;
    if (TouchPlugDoor* touch = Touch()) touch->isCanTouch = false;
    engine::Ref<PlugDoor> self(this);
    CheckSliding([self] {
        if (!self) return;
        if (auto* p = Tarn::_BaseBehaviour::PlayerData(); p && p->vibration) PlayHapticMedium();
        self->AfterPlayerMove();
        // Tested again because the crowd check started by AfterPlayerMove may have removed the
        // door.
        if (self) self->SwipeStart = false;
    });
}

void PlugDoor::SetTypePlug() {
    engine::Transform* open = positionOpen;
    engine::Transform* close = positionClose;
    if (!open || !close) {
        open = pointMax02;
        close = pointMax01;
    }
    if (!open || !close || !pointMax01 || !pointMax02) return;
    // Measured before the two markers are reassigned below and not recomputed afterwards, so its
    // sign belongs to the earlier pair.
    direction = Constant::GetDirection(close->position(), open->position());
    engine::Log::Info("Dir:" + Constant::VectorText(direction));
    // A small z part counts as horizontal: (0.9, 0, 0.3) is dragged by left and right swipes,
    // (0.3, 0, -0.9) by up and down ones.
    if (std::fabs(direction.z) < 0.5f) {
        directionPlug = DirectionPlug::MoveHorizontal;
        if (direction.x > 0) {
            positionOpen = pointMax02;
            positionClose = pointMax01;
        } else {
            positionOpen = pointMax01;
            positionClose = pointMax02;
        }
    } else {
        directionPlug = DirectionPlug::MoveVerticle;
        if (direction.z < 0) {
            positionOpen = pointMax02;
            positionClose = pointMax01;
        } else {
            positionOpen = pointMax01;
            positionClose = pointMax02;
        }
    }
}

void PlugDoor::SetPositionMax() {
    if (!pointMax01 || !pointMax02) return;
    engine::Vector3 p1 = pointMax01->position(), p2 = pointMax02->position();
    engine::Vector3 d = Constant::GetDirection(p2, p1);
    // Puts the smaller x in Left: ends at 3 and -1 give Left -1 and Right 3. Equal x values leave
    // a zero span, which On_Swipe tests before dividing.
    if (d.x > 0) {
        Left = p2.x;
        Right = p1.x;
    } else {
        Left = p1.x;
        Right = p2.x;
    }
    if (d.y > 0) {
        Down = p1.z;
        Up = p2.z;
    } else {
        Down = p2.z;
        Up = p1.z;
    }
}

void PlugDoor::MovePlug(engine::Vector3 positionMove) {
    if (directionPlug == DirectionPlug::MoveHorizontal) {
        // A thirtieth of the x offset becomes travel, so 60 past positonStart moves the bar by 2
        // before clamping.
        float delta = (positionMove.x - positonStart.x) / 30.0f;
        engine::Vector3 p = transform().position();
        // Bounded by the span between the two ends whichever way the bar opens: a bar opening
        // west (every east bar on a mirrored pass) would otherwise jump between its ends.
        p.x = std::clamp(p.x + delta, std::min(m_PositionMax01.x, m_PositionMax02.x),
                         std::max(m_PositionMax01.x, m_PositionMax02.x));
        // For a bar lying along x both ends share one z, so this clamp pins z there although the
        // same delta was added.
        p.z = std::clamp(p.z + delta, std::min(m_PositionMax01.z, m_PositionMax02.z),
                         std::max(m_PositionMax01.z, m_PositionMax02.z));
        transform().set_position(p);
    } else {
        engine::Log::Info("Move distance: " + std::to_string(engine::Vector3::Distance(positonStart, positionMove)));
    }
}
