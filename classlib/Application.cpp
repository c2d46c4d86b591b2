#include "Application.h"

#include <algorithm>

#include "CustomForm.h"
#include "Icon.h"
#include "LiveThread.h"
#include "MessageBox.h"
#include "StrUtils.h"
#include "SyncQueue.h"
#include "Timer.h"

TApplication* Application = nullptr;

TApplication::TApplication(platform::Platform& desktop) : TComponent(nullptr), desktop_(desktop) {
    icon_ = LoadIconResource("MAINICON");
    WakeMainThread = [this] { desktop_.Wake(); };
    OpenSynchronizeQueue();
}

TApplication::~TApplication() {
    // No call from another thread runs once the loop is over: the queue closes, the threads
    // waiting for a call are released without it, then every thread is ended before the
    // windows go.
    CloseSynchronizeQueue();
    TLiveThread::EndAll();
    WakeMainThread = nullptr;
    // Forms go first, while the application they report to still exists.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
}

template <class TWork>
bool TApplication::Guarded(const TWork& work) {
    try {
        work();
        return true;
    } catch (const Exception& exception) {
        ShowException(&exception);
    } catch (...) {
        Exception empty("");
        ShowException(&empty);
    }
    return false;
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

void TApplication::DecorateWindow(TDesktopWindow& window) {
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

void TApplication::Run() {
    if (MainForm)
        Guarded([this] { MainForm->Show(); });
    PresentAll();
    while (!terminated_)
        HandleMessage();
}

void TApplication::HandleMessage() {
    if (ProcessMessage())
        return;
    Idle();
    ProcessMessage();
}

void TApplication::ProcessMessages() {
    while (!terminated_ && ProcessMessage()) {
    }
}

bool TApplication::ProcessMessage() {
    bool handled = TakeInput();
    if (quitRequested_) {
        terminated_ = true;
        handled = true;
    } else if (!terminated_) {
        // Paints come when no input is left, ticks after them; a tick's own changes are
        // painted at once, so what it did goes out with the same present.
        if (PaintInvalid())
            handled = true;
        if (FireDueTimers()) {
            handled = true;
            PaintInvalid();
        }
    }
    PresentAll();
    return handled;
}

bool TApplication::TakeInput() {
    bool taken = false;
    platform::Event event;
    auto modalEnded = [this] { return modalDone_ && (*modalDone_)(); };
    while (!terminated_ && !modalEnded()) {
        // Calls queued by the event just handled still come before the next event.
        if (RunQueuedCalls())
            taken = true;
        if (terminated_ || modalEnded() || !desktop_.WaitEvent(event, 0))
            break;
        taken = true;
        Dispatch(event);
    }
    return taken;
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
    // The loop under this one gets its modal state back however this one is left: after an
    // exception from a turn, input must not go on being dropped for a window that is gone,
    // nor the loop ask a `done` that no longer exists.
    struct TOuterModal {
        TApplication& Loop;
        platform::Window* Window;
        std::function<void(const platform::Event&)> Handler;
        const std::function<bool()>* Done;
        ~TOuterModal() {
            Loop.modalWindow_ = Window;
            Loop.modalHandler_ = std::move(Handler);
            Loop.modalDone_ = Done;
        }
    } outer{*this, modalWindow_, modalHandler_, modalDone_};
    modalWindow_ = window;
    modalHandler_ = std::move(handler);
    modalDone_ = &done;
    while (!done() && !terminated_)
        HandleMessage();
}

bool TApplication::RunQueuedCalls() {
    bool ran = false;
    for (bool finished = false; !finished;) {
        // A call that raises has run; the calls behind it run next, still before any event.
        bool any = false;
        finished = Guarded([&any] { any = CheckSynchronize(); });
        ran = ran || any || !finished;
    }
    return ran;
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

bool TApplication::PaintInvalid() {
    bool painted = false;
    // By position: a paint that fails shows the error box, whose loop may add or remove
    // forms meanwhile.
    for (size_t i = 0; i < forms_.size(); ++i) {
        TCustomForm* form = forms_[i];
        if (form->Visible && form->HasInvalidArea()) {
            Guarded([form] { form->PaintInvalid(); });
            painted = true;
        }
    }
    return painted;
}

bool TApplication::FireDueTimers() {
    // Each timer due now ticks once, the earliest first. The next tick counts from now: a
    // late loop gets one tick, not a backlog.
    uint64_t now = desktop_.NowMs();
    bool fired = false;
    for (;;) {
        TTimer* earliest = nullptr;
        for (TTimer* timer : timers_)
            if (timer->IsActive() && timer->NextDue() <= now &&
                (!earliest || timer->NextDue() < earliest->NextDue()))
                earliest = timer;
        if (!earliest)
            return fired;
        earliest->Schedule(now);
        Guarded([earliest] { earliest->Tick(); });
        fired = true;
    }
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
