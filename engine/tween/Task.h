#pragma once
// Tasks: C++20 coroutines that resume over frames, owned by a scene object.
//
//   engine::Task Blink(MyComp* self) {
//       co_await engine::WaitSeconds{0.3f};          // game time (scaled)
//       self->burst->SetActive(false);
//       co_await engine::WaitRealSeconds{1.0f};      // clock time, ignores the time scale
//       co_await engine::NextFrame{};
//       co_await engine::WaitUntil{[self] { return self->ready; }};
//       co_await Other(self);                        // runs the other task to its end
//   }
//   engine::TaskHandle h = engine::StartTask(this, Blink(this));
//   h.Stop();                       // or engine::StopAllTasks(this)
//
// A started task runs at once up to its first suspension, then resumes in the runtime's
// FramePhase::Tasks hook. It ends when its body returns, when it is stopped, or when its owner is
// destroyed; a stopped task is destroyed without resuming (its locals' destructors run). A task
// keeps running while its owner is inactive. An exception escaping a task is logged with
// Log::Exception and ends that task (an exception in an awaited task propagates to the awaiter).
// Waits never finish in the frame they began, except WaitUntil whose predicate already holds.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Runtime;
struct TaskState;

class Task {
public:
    struct promise_type {
        TaskState* root = nullptr;                 // the started task this frame runs under
        std::coroutine_handle<> continuation;      // awaiting task, when awaited
        std::exception_ptr error;

        Task get_return_object() { return Task{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto c = h.promise().continuation;
                return c ? c : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& o) noexcept : m_Handle(o.m_Handle) { o.m_Handle = {}; }
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool valid() const { return static_cast<bool>(m_Handle); }

    // Awaiting a task runs it at once; the awaiter resumes when it ends.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept {
            child.promise().root = parent.promise().root;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() {
            if (child && child.promise().error) std::rethrow_exception(child.promise().error);
        }
    };
    Awaiter operator co_await() && noexcept { return Awaiter{m_Handle}; }
    Awaiter operator co_await() & noexcept { return Awaiter{m_Handle}; }

private:
    friend class TaskScheduler;
    explicit Task(Handle h) : m_Handle(h) {}
    Handle Release() {
        Handle h = m_Handle;
        m_Handle = {};
        return h;
    }
    Handle m_Handle;
};

// What a suspended task waits for; checked once per frame.
struct TaskWait {
    enum class Kind { None, GameTime, RealTime, Frame, Predicate } kind = Kind::None;
    double until = 0;
    int frame = 0;  // the frame the wait began in; waits end in a later frame
    std::function<bool()> pred;
};

// Shared by the scheduler and the handles; the coroutine frame belongs to the scheduler.
struct TaskState {
    Runtime* runtime = nullptr;
    Ref<Object> owner;
    const Object* ownerKey = nullptr;
    bool hasOwner = false;
    Task::Handle root;
    std::coroutine_handle<> resumePoint;  // innermost suspended frame
    TaskWait wait;
    bool running = false;  // inside resume()
    bool stopped = false;
    bool finished = false;
};

// Awaitables. They record the wait on the task and suspend it.
namespace detail {
void Suspend(Task::Handle h, TaskWait wait);
}

struct WaitSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> pred;
    bool await_ready() const { return !pred || pred(); }
    void await_suspend(Task::Handle h) const;
    void await_resume() const noexcept {}
};

// Safe to keep after the task ended, and after the runtime is gone.
class TaskHandle {
public:
    TaskHandle() = default;
    bool IsRunning() const;
    // Ends the task without resuming it again. Called from inside the task itself, the task
    // ends when it next suspends.
    void Stop();

private:
    friend class TaskScheduler;
    explicit TaskHandle(std::weak_ptr<TaskState> s) : m_State(std::move(s)) {}
    std::weak_ptr<TaskState> m_State;
};

// Per-runtime task list: rt.Service<TaskScheduler>().
class TaskScheduler {
public:
    explicit TaskScheduler(Runtime& rt);
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // owner may be null: the task then ends only by finishing or Stop().
    TaskHandle Start(Object* owner, Task task);
    // Stops every task of owner; returns how many.
    int StopAll(const Object* owner);
    // Tasks not yet ended (optionally of one owner).
    int RunningCount(const Object* owner = nullptr) const;

    static TaskScheduler& Of(Runtime& rt);

private:
    friend class TaskHandle;
    void Tick();
    void Resume(TaskState& s);
    void Destroy(TaskState& s);
    bool Ready(const TaskState& s) const;

    Runtime& m_Runtime;
    int m_Hook = 0;
    std::vector<std::shared_ptr<TaskState>> m_Tasks;
    bool m_Ticking = false;
};

// Shorthands on the current runtime.
TaskHandle StartTask(Object* owner, Task task);
int StopAllTasks(const Object* owner);

}  // namespace engine
