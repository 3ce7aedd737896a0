/*
 * Drives coroutines from a per-frame hook. Start takes over a task's frame and resumes it; when
 * the body awaits something, Suspend records the wait and the innermost frame in the TaskState
 * shared by the whole chain of awaited tasks. Tick later asks Ready about that wait and Resume
 * continues at the recorded frame. Stopping a task that is executing only marks it, and Resume
 * destroys it once control comes back.
 */
#include "engine/tween/Task.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {
// Float frame deltas summed into a double drift a little; a wait due within this margin is due.
constexpr double kTimeSlack = 1e-5;

std::string Describe(const std::exception_ptr& e) {
    // An exception_ptr can't be inspected directly, so it is rethrown to reach its message; it
    // must not be null.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return std::string("Task failed: ") + ex.what();
    } catch (...) {
        return "Task failed: unknown exception";
    }
}
}  // namespace

Task& Task::operator=(Task&& o) noexcept {
    // A Task owns its frame until Start releases it, so the held one is destroyed here. Without
    // the self check, a self-move would destroy the frame and lose the task.
    if (this != &o) {
        if (m_Handle) m_Handle.destroy();
        m_Handle = o.m_Handle;
        o.m_Handle = {};
    }
    return *this;
}

Task::~Task() {
    if (m_Handle) m_Handle.destroy();
}

namespace detail {
void Suspend(Task::Handle h, TaskWait wait) {
    TaskState* root = h.promise().root;
    if (!root) return;  // cannot happen for started tasks
    // h may be a child awaited several levels down. Storing it lets the scheduler wake that child
    // directly instead of its parents.
    root->resumePoint = h;
    root->wait = std::move(wait);
}
}  // namespace detail

static Runtime& RuntimeOf(Task::Handle h) {
    TaskState* root = h.promise().root;
    // The task's own runtime comes first, so its waits follow the clock it was started on even if
    // another runtime is current.
    return root && root->runtime ? *root->runtime : Runtime::Get();
}

void WaitSeconds::await_suspend(Task::Handle h) const {
    Runtime& rt = RuntimeOf(h);
    // Begun at time 2.0, a wait of 0.3 is due at 2.3.
    detail::Suspend(h, {TaskWait::Kind::GameTime, rt.time + seconds, rt.frameCount, {}});
}

void WaitRealSeconds::await_suspend(Task::Handle h) const {
    Runtime& rt = RuntimeOf(h);
    detail::Suspend(h, {TaskWait::Kind::RealTime, rt.realSeconds() + seconds, rt.frameCount, {}});
}

void NextFrame::await_suspend(Task::Handle h) const {
    Runtime& rt = RuntimeOf(h);
    detail::Suspend(h, {TaskWait::Kind::Frame, 0, rt.frameCount, {}});
}

void WaitUntil::await_suspend(Task::Handle h) const {
    Runtime& rt = RuntimeOf(h);
    detail::Suspend(h, {TaskWait::Kind::Predicate, 0, rt.frameCount, pred});
}

// ---- TaskHandle ----

bool TaskHandle::IsRunning() const {
    auto s = m_State.lock();
    // A task whose owner is gone counts as ended even before Tick has destroyed its frame.
    return s && !s->finished && !s->stopped && (!s->hasOwner || s->owner);
}

void TaskHandle::Stop() {
    auto s = m_State.lock();
    if (!s || s->finished || !s->runtime) return;
    s->stopped = true;
    // A frame can't be destroyed while it executes, so a task stopping itself is left to Resume.
    if (!s->running) TaskScheduler::Of(*s->runtime).Destroy(*s);
}

// ---- TaskScheduler ----

TaskScheduler::TaskScheduler(Runtime& rt) : m_Runtime(rt) {
    m_Hook = rt.AddHook(FramePhase::Tasks, [this](float) { Tick(); });
}

TaskScheduler::~TaskScheduler() {
    m_Runtime.RemoveHook(m_Hook);
    // Frames may start or stop tasks while they are torn down; take the list first.
    auto tasks = std::move(m_Tasks);
    m_Tasks.clear();
    for (auto& s : tasks) {
        s->stopped = true;
        if (!s->running) Destroy(*s);
        // A handle kept by a task still running then finds no runtime, and its Stop returns early.
        s->runtime = nullptr;
    }
}

TaskScheduler& TaskScheduler::Of(Runtime& rt) { return rt.Service<TaskScheduler>(); }

TaskHandle TaskScheduler::Start(Object* owner, Task task) {
    Task::Handle h = task.Release();
    if (!h) return {};
    auto s = std::make_shared<TaskState>();
    s->runtime = &m_Runtime;
    // Tells a task started without an owner from one whose owner has died; the reference is null
    // in both cases.
    s->hasOwner = owner != nullptr;
    s->owner = Ref<Object>(owner);
    s->ownerKey = owner;
    s->root = h;
    s->resumePoint = h;
    // Must be set before the first resume, because awaitables find the TaskState through it.
    h.promise().root = s.get();
    m_Tasks.push_back(s);
    // Runs at once up to its first suspension.
    Resume(*s);
    return TaskHandle{s};
}

void TaskScheduler::Resume(TaskState& s) {
    if (s.finished || !s.root) return;
    // Cleared before resuming, since the body writes its next wait during the call.
    s.wait = {};
    s.running = true;
    auto point = s.resumePoint;
    point.resume();
    s.running = false;
    // The root is asked, not the resume point: a child may have ended and passed control up to its
    // awaiter.
    if (s.root.done()) {
        // The error lives in the promise, so it is read before Destroy frees the frame.
        if (auto err = s.root.promise().error) Log::Exception(Describe(err));
        Destroy(s);
    } else if (s.stopped) {
        Destroy(s);
    }
}

void TaskScheduler::Destroy(TaskState& s) {
    if (s.finished) return;
    // Marked and emptied before the frame goes, because destructors of its locals may stop this
    // same task again; they then find it finished.
    s.finished = true;
    auto h = s.root;
    s.root = {};
    s.resumePoint = {};
    s.wait = {};
    if (h) h.destroy();
}

bool TaskScheduler::Ready(const TaskState& s) const {
    const TaskWait& w = s.wait;
    // A wait begun in frame 10 is first tested in frame 11, so even a wait of zero seconds gives
    // up a frame.
    if (m_Runtime.frameCount <= w.frame && w.kind != TaskWait::Kind::None) return false;
    switch (w.kind) {
        case TaskWait::Kind::None: return true;
        case TaskWait::Kind::Frame: return true;
        case TaskWait::Kind::GameTime: return m_Runtime.time + kTimeSlack >= w.until;
        case TaskWait::Kind::RealTime: return m_Runtime.realSeconds() + kTimeSlack >= w.until;
        case TaskWait::Kind::Predicate: return !w.pred || w.pred();
    }
    return true;
}

void TaskScheduler::Tick() {
    if (m_Ticking) return;
    m_Ticking = true;
    // Tasks started while this runs are appended and looked at from the next frame on.
    size_t n = m_Tasks.size();
    for (size_t i = 0; i < n && i < m_Tasks.size(); ++i) {
        // Copied, because a resumed task may start others and make the vector reallocate.
        std::shared_ptr<TaskState> s = m_Tasks[i];
        if (s->finished) continue;
        if (s->stopped || (s->hasOwner && !s->owner)) {
            Destroy(*s);
            continue;
        }
        bool ready = false;
        try {
            ready = Ready(*s);
        } catch (...) {
            Log::Exception(Describe(std::current_exception()));
            Destroy(*s);
            continue;
        }
        if (ready) Resume(*s);
    }
    // Erased after the loop, so the indices stay valid during it.
    std::erase_if(m_Tasks, [](const std::shared_ptr<TaskState>& s) { return s->finished; });
    m_Ticking = false;
}

int TaskScheduler::StopAll(const Object* owner) {
    int count = 0;
    // Copy: destroying a frame may start or stop other tasks.
    auto tasks = m_Tasks;
    for (auto& s : tasks) {
        // The address alone isn't enough: a new object may reuse that of a dead owner, so the live
        // reference must match too.
        if (s->finished || s->stopped || !s->hasOwner || s->ownerKey != owner || s->owner.get() != owner) continue;
        s->stopped = true;
        ++count;
        if (!s->running) Destroy(*s);
    }
    return count;
}

int TaskScheduler::RunningCount(const Object* owner) const {
    int count = 0;
    for (auto& s : m_Tasks) {
        if (s->finished || s->stopped || (s->hasOwner && !s->owner)) continue;
        if (owner && (s->ownerKey != owner || s->owner.get() != owner)) continue;
        ++count;
    }
    return count;
}

TaskHandle StartTask(Object* owner, Task task) { return TaskScheduler::Of(Runtime::Get()).Start(owner, std::move(task)); }
int StopAllTasks(const Object* owner) { return TaskScheduler::Of(Runtime::Get()).StopAll(owner); }

}  // namespace engine
