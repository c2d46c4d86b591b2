#include "Timer.h"

#include "Application.h"

__fastcall TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    Restart();
}

TTimer::~TTimer() {
    if (Application)
        Application->RemoveTimer(this);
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

void TTimer::SetOnTimer(TNotifyEvent handler) {
    onTimer_ = std::move(handler);
    Restart();
}

void TTimer::Restart() {
    if (!Application)
        return;
    if (IsActive()) {
        Schedule(Application->Platform().NowMs());
        Application->AddTimer(this);
    } else {
        Application->RemoveTimer(this);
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
