// TApplication: the program's message loop, its windows and timers, and its error box.
//
// One loop on the UI thread takes, in this order of priority: calls posted to the loop,
// desktop input and window events, the end of the application once nothing of those is
// left, paints of invalid areas, and timer ticks. After each message what was drawn is
// presented. An exception escaping a message is shown in the error box and the loop goes on.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "Component.h"
#include "Exception.h"
#include "Platform.h"
#include "Property.h"

class TCustomForm;
class TTimer;

// `__classid(TForm1)` names a form class for CreateForm.
template <class T>
struct TClassRef {};
#define __classid(T) TClassRef<T>()

class TApplication : public TComponent {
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
    // Handles one message, waiting for one if there is none.
    void HandleMessage();
    // Handles every message that is waiting, then returns.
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

    // Queues a call for the UI thread and wakes the loop. Safe from any thread. Posted calls
    // come before every other message. If the application ends before the call has run,
    // `dropped` is called instead, on the thread that ends it.
    void Post(std::function<void()> call, std::function<void()> dropped = {});
    // Post to the application that is running, from any thread, without racing its end:
    // without one, or once it has begun to end, `dropped` is called at once.
    static void HandOver(std::function<void()> call, std::function<void()> dropped);
    // True on the thread that created the application, the one that runs its loop.
    static bool InMainThread();

    platform::Platform& Platform() { return desktop_; }
    void DecorateWindow(platform::Window& window);
    // Every form reports its birth and death, so the loop can paint and route to it.
    void AddForm(TCustomForm* form);
    void FormDestroyed(TCustomForm* form);
    void AddTimer(TTimer* timer);
    void RemoveTimer(TTimer* timer);

private:
    void FormCreated(TCustomForm* form);
    // One message if one is ready; false when there is none.
    bool ProcessMessage();
    void Idle();
    void Dispatch(const platform::Event& event);
    void Guarded(const std::function<void()>& work);
    bool RunPostedCall();
    bool PaintOne();
    bool FireDueTimer();
    void PresentAll();
    TCustomForm* FormOf(const platform::Window* window) const;

    platform::Platform& desktop_;
    AnsiString title_;
    AnsiString helpFile_;
    std::vector<uint32_t> icon_;
    std::vector<TCustomForm*> forms_;
    std::vector<TTimer*> timers_;
    struct TPostedCall {
        std::function<void()> Call;
        std::function<void()> Dropped;
    };
    // Ends the queue: nothing posted runs from now on, and what waits in it is dropped.
    void CloseQueue();

    std::mutex postedLock_;
    std::deque<TPostedCall> posted_;
    bool queueClosed_ = false;
    bool quitRequested_ = false;
    bool terminated_ = false;
    // While an error box is up, input to other windows is dropped.
    platform::Window* modalWindow_ = nullptr;
    std::function<void(const platform::Event&)> modalHandler_;
};

extern TApplication* Application;

// The text of the error box for an exception: its message, with a full stop added when
// the message ends in a character that sorts after '.'; empty without an exception.
AnsiString ExceptionBoxText(const Exception* exception);
