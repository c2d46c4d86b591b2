/*
 * Keeps a timer component in step with the running TTimerLoop. The setters store their value and
 * call Restart, which schedules an active timer from the current time and adds it to the loop, or
 * removes an inactive one; Tick passes the event to the handler.
 */
#include "Timer.h"

#include "TimerLoop.h"

__fastcall TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    Restart();
}

TTimer::~TTimer() {
    if (TTimerLoop* loop = TTimerLoop::Running())
        loop->RemoveTimer(this);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

void TTimer::SetInterval(unsigned interval) {
    if (interval == interval_)
        return;
    interval_ = interval;
    Restart();
}

// Handlers are not compared, so assigning the same one again restarts an active timer's count,
// unlike SetInterval with an unchanged value.
void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    Restart();
}

void TTimer::Restart() {
    TTimerLoop* loop = TTimerLoop::Running();
    if (!loop)
        return;
    if (IsActive()) {
        Schedule(loop->NowMs());
        loop->AddTimer(this);
    } else {
        loop->RemoveTimer(this);
    }
}

void TTimer::Tick() {
    if (IsActive())
        onTimer_(this);
}

const TTypeInfo& TTimer::StaticTypeInfo() {
    static constexpr TPropInfo properties[] = {
        {"Enabled", tkBoolean, Setter<&TTimer::SetEnabled>},
        {"Interval", tkInteger, Setter<&TTimer::SetInterval>},  // a negative one is refused
        {"OnTimer", tkMethod, Setter<&TTimer::SetOnTimer>},
        // Where the designer shows the timer's symbol; nothing at run time.
        {"Left", tkInteger, Ignored},
        {"Top", tkInteger, Ignored},
    };
    static constexpr TTypeInfo type(properties, &TComponent::StaticTypeInfo);
    return type;
}
