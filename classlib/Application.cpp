#include "Application.h"

#include <algorithm>
#include <thread>

#include "CustomForm.h"
#include "Icon.h"
#include "MessageBox.h"
#include "StrUtils.h"
#include "Thread.h"
#include "Timer.h"

TApplication* Application = nullptr;

namespace {
// The application that other threads hand calls to. Its end takes this lock first, so a
// hand-over either reaches a live queue or is dropped.
std::mutex handOverLock;
TApplication* handOverTarget = nullptr;
std::thread::id mainThread = std::this_thread::get_id();
}  // namespace

TApplication::TApplication(platform::Platform& desktop) : TComponent(nullptr), desktop_(desktop) {
    icon_ = LoadIconResource("MAINICON");
    std::lock_guard<std::mutex> guard(handOverLock);
    handOverTarget = this;
    mainThread = std::this_thread::get_id();
}

TApplication::~TApplication() {
    // No call from another thread runs once the loop is over: the threads waiting for one
    // are released without it, then every thread is ended before the windows go.
    CloseQueue();
    EndThreadsWithApplication();
    // Forms go first, while the application they report to still exists.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
}

void TApplication::SetTitle(const AnsiString& title) {
    title_ = title;
    if (MainForm)
        MainForm->SetTitle(title);
}

void TApplication::FormCreated(TCustomForm* form) {
    if (!MainForm)
        MainForm = form;
    form->CreateHandle();
}

void TApplication::AddForm(TCustomForm* form) {
    forms_.push_back(form);
}

void TApplication::FormDestroyed(TCustomForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (MainForm == form)
        MainForm = nullptr;
}

void TApplication::DecorateWindow(platform::Window& window) {
    if (!icon_.empty())
        window.SetIcon(icon_, IconSize, IconSize);
    window.SetCursor(platform::Cursor::Arrow);
}

void TApplication::AddTimer(TTimer* timer) {
    if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end())
        timers_.push_back(timer);
}

void TApplication::RemoveTimer(TTimer* timer) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end());
}

void TApplication::Post(std::function<void()> call, std::function<void()> dropped) {
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(postedLock_);
        if (!queueClosed_) {
            posted_.push_back({std::move(call), std::move(dropped)});
            queued = true;
        }
    }
    if (queued)
        desktop_.Wake();
    else if (dropped)
        dropped();
}

void TApplication::HandOver(std::function<void()> call, std::function<void()> dropped) {
    std::unique_lock<std::mutex> guard(handOverLock);
    if (!handOverTarget) {
        guard.unlock();
        if (dropped)
            dropped();
        return;
    }
    handOverTarget->Post(std::move(call), std::move(dropped));
}

bool TApplication::InMainThread() {
    std::lock_guard<std::mutex> guard(handOverLock);
    return std::this_thread::get_id() == mainThread;
}

void TApplication::CloseQueue() {
    {
        std::lock_guard<std::mutex> guard(handOverLock);
        if (handOverTarget == this)
            handOverTarget = nullptr;
    }
    std::deque<TPostedCall> left;
    {
        std::lock_guard<std::mutex> guard(postedLock_);
        queueClosed_ = true;
        left.swap(posted_);
    }
    for (TPostedCall& posted : left)
        if (posted.Dropped)
            posted.Dropped();
}

void TApplication::Run() {
    if (MainForm)
        Guarded([this] { MainForm->Show(); });
    PresentAll();
    while (!terminated_)
        HandleMessage();
}

void TApplication::HandleMessage() {
    if (!ProcessMessage())
        Idle();
}

void TApplication::ProcessMessages() {
    while (!terminated_ && ProcessMessage()) {
    }
}

bool TApplication::ProcessMessage() {
    platform::Event event;
    bool handled = true;
    if (RunPostedCall()) {
    } else if (desktop_.WaitEvent(event, 0)) {
        Dispatch(event);
    } else if (quitRequested_) {
        terminated_ = true;
    } else if (PaintOne()) {
    } else if (FireDueTimer()) {
    } else {
        handled = false;
    }
    PresentAll();
    return handled;
}

void TApplication::Idle() {
    int timeout = -1;
    uint64_t now = desktop_.NowMs();
    for (TTimer* timer : timers_) {
        if (!timer->IsActive())
            continue;
        uint64_t due = timer->NextDue();
        int wait = due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, INT32_MAX));
        if (timeout < 0 || wait < timeout)
            timeout = wait;
    }
    platform::Event event;
    if (desktop_.WaitEvent(event, timeout))
        Dispatch(event);
    PresentAll();
}

void TApplication::EndSession() {
    if (MainForm)
        MainForm->Close();
    else
        Terminate();
}

void TApplication::RunModal(platform::Window* window,
                            std::function<void(const platform::Event&)> handler,
                            const std::function<bool()>& done) {
    platform::Window* outerWindow = modalWindow_;
    auto outerHandler = modalHandler_;
    modalWindow_ = window;
    modalHandler_ = std::move(handler);
    while (!done() && !terminated_)
        HandleMessage();
    modalWindow_ = outerWindow;
    modalHandler_ = std::move(outerHandler);
}

bool TApplication::RunPostedCall() {
    std::function<void()> call;
    {
        std::lock_guard<std::mutex> guard(postedLock_);
        if (posted_.empty())
            return false;
        call = std::move(posted_.front().Call);
        posted_.pop_front();
    }
    Guarded(call);
    return true;
}

void TApplication::Dispatch(const platform::Event& event) {
    using platform::EventType;
    if (modalHandler_) {
        bool input = event.Type == EventType::MouseMove || event.Type == EventType::MouseDown ||
                     event.Type == EventType::MouseUp || event.Type == EventType::KeyDown ||
                     event.Type == EventType::KeyUp || event.Type == EventType::CloseRequest;
        if (event.Target == modalWindow_ || event.Type == EventType::Quit) {
            auto handler = modalHandler_;  // a nested modal loop may replace the member
            handler(event);
            return;
        }
        if (input)
            return;
    }
    if (event.Type == EventType::Quit) {
        Guarded([this] { EndSession(); });
        return;
    }
    if (TCustomForm* form = FormOf(event.Target))
        Guarded([&] { form->HandleEvent(event); });
}

void TApplication::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const Exception& exception) {
        ShowException(&exception);
    } catch (...) {
        Exception empty("");
        ShowException(&empty);
    }
}

bool TApplication::PaintOne() {
    for (TCustomForm* form : forms_)
        if (form->Visible && form->HasInvalidArea()) {
            Guarded([form] { form->PaintInvalid(); });
            return true;
        }
    return false;
}

bool TApplication::FireDueTimer() {
    uint64_t now = desktop_.NowMs();
    TTimer* earliest = nullptr;
    for (TTimer* timer : timers_)
        if (timer->IsActive() && timer->NextDue() <= now &&
            (!earliest || timer->NextDue() < earliest->NextDue()))
            earliest = timer;
    if (!earliest)
        return false;
    // The next tick counts from now: a late loop gets one tick, not a backlog.
    earliest->Schedule(now);
    Guarded([earliest] { earliest->Tick(); });
    return true;
}

void TApplication::PresentAll() {
    for (TCustomForm* form : forms_)
        form->Present();
}

TCustomForm* TApplication::FormOf(const platform::Window* window) const {
    for (TCustomForm* form : forms_)
        if (form->DesktopWindow() == window)
            return form;
    return nullptr;
}

AnsiString ExceptionBoxText(const Exception* exception) {
    AnsiString text = exception ? exception->Message : AnsiString();
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

void TApplication::ShowException(const Exception* exception) {
    TMessageBox box(*this, title_, ExceptionBoxText(exception));
    box.ShowModal();
}
