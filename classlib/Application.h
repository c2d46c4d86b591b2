// TApplication: the program's message loop, its windows and timers, and its error box.
//
// One loop on the UI thread. Each turn takes, in this order of priority: the calls queued
// for the UI thread (posted calls and other threads' Synchronize), then every desktop event
// already waiting (input and window events, with the calls queued meanwhile still before
// each), the end of the application once nothing of those is left, then paints of invalid
// areas, then the timer ticks that are due, and paints again of what the ticks invalidated.
// What the turn drew is presented once, at its end, so the screen never shows half of what
// a message did. An exception escaping a message is shown in the error box and the loop
// goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Component.h"
#include "DesktopWindow.h"
#include "Exception.h"
#include "Platform.h"
#include "Property.h"
#include "Thread.h"
#include "TimerLoop.h"

class TCustomForm;
class TTimer;

// `__classid(TForm1)` names a form class for CreateForm.
template <class T>
struct TClassRef {};
#define __classid(T) TClassRef<T>()

class TApplication : public TComponent, private TTimerLoop {
public:
    explicit TApplication(platform::Platform& desktop);
    ~TApplication() override;

    void Initialize() {}
    const AnsiString& GetTitle() const { return title_; }
    void SetTitle(const AnsiString& title);
    const AnsiString& GetHelpFile() const { return helpFile_; }
    void SetHelpFile(const AnsiString& helpFile) { helpFile_ = helpFile; }
    bool GetTerminated() const { return terminated_; }

    PROPERTY(AnsiString, Title, TApplication, GetTitle, SetTitle);
    PROPERTY(AnsiString, HelpFile, TApplication, GetHelpFile, SetHelpFile);
    READONLY_PROPERTY(bool, Terminated, TApplication, GetTerminated);

    TCustomForm* MainForm = nullptr;

    // Creates a form owned by the application. `reference` holds the new object while its
    // constructor runs and is null again if the constructor fails. The first form created
    // becomes the main form. Its desktop window is created, not shown.
    template <class T>
    void CreateForm(TClassRef<T>, T** reference) {
        void* memory = ::operator new(sizeof(T));
        *reference = static_cast<T*>(memory);
        try {
            new (memory) T(this);
        } catch (...) {
            *reference = nullptr;
            ::operator delete(memory);
            throw;
        }
        FormCreated(*reference);
    }

    // Shows the main form and handles messages until the application is terminated.
    void Run();
    // Runs one turn of the loop, first waiting for a message if none is waiting.
    void HandleMessage();
    // Runs turns of the loop until no message is waiting, then returns.
    void ProcessMessages();
    // Ends the loop once the messages already waiting have been handled.
    void Terminate() { quitRequested_ = true; }
    // The error box: the message (with a full stop added where it ends in a character
    // after '.'), the title as caption, a stop icon and an OK button. Returns when dismissed.
    void ShowException(const Exception* exception);

    // Handles messages until `done` holds or the application ends, with `window` modal:
    // its events and the session's quit go to `handler`, input to other windows is dropped,
    // and paints and timers go on.
    void RunModal(platform::Window* window, std::function<void(const platform::Event&)> handler,
                  const std::function<bool()>& done);
    // The session asks the program to end: the same path as closing the main window.
    void EndSession();

    // Queues a call for the UI thread and wakes the loop (TThread::Queue). Safe from any
    // thread. Queued calls come before every other message. If the application ends before
    // the call has run, `dropped` is called instead, on the thread that ends it.
    void Post(std::function<void()> call, std::function<void()> dropped = {}) {
        TThread::Queue(std::move(call), std::move(dropped));
    }

    platform::Platform& Platform() { return desktop_; }
    void DecorateWindow(TDesktopWindow& window);
    // Every form reports its birth and death, so the loop can paint and route to it.
    void AddForm(TCustomForm* form);
    void FormDestroyed(TCustomForm* form);

private:
    uint64_t NowMs() override { return desktop_.NowMs(); }
    void AddTimer(TTimer* timer) override;
    void RemoveTimer(TTimer* timer) override;
    void FormCreated(TCustomForm* form);
    // One turn of the loop, without waiting; false when it found no message at all.
    bool ProcessMessage();
    // Waits for a desktop event or the next due timer, and dispatches the event.
    void Idle();
    // Queued calls and desktop events until neither is left; true if there was any.
    bool TakeInput();
    void Dispatch(const platform::Event& event);
    // Runs `work`, showing an exception that leaves it in the error box; false if one did.
    template <class TWork>
    bool Guarded(const TWork& work);
    bool RunQueuedCalls();
    bool PaintInvalid();
    bool FireDueTimers();
    void PresentAll();
    TCustomForm* FormOf(const platform::Window* window) const;

    platform::Platform& desktop_;
    AnsiString title_;
    AnsiString helpFile_;
    std::vector<uint32_t> icon_;
    std::vector<TCustomForm*> forms_;
    std::vector<TTimer*> timers_;
    bool quitRequested_ = false;
    bool terminated_ = false;
    // While an error box is up, input to other windows is dropped.
    platform::Window* modalWindow_ = nullptr;
    std::function<void(const platform::Event&)> modalHandler_;
    // The innermost modal loop's end: once it holds, a turn takes no more input, so what
    // follows the box's dismissal goes to the windows under it, not to the box.
    const std::function<bool()>* modalDone_ = nullptr;
};

extern TApplication* Application;

// The text of the error box for an exception: its message, with a full stop added when
// the message ends in a character that sorts after '.'; empty without an exception.
AnsiString ExceptionBoxText(const Exception* exception);
