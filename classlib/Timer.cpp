#include "Timer.h"

#include "Application.h"
#include "PropertyValue.h"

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

bool TTimer::ReadProperty(const AnsiString& name, const TPropertyValue& value) {
    if (name == "Enabled") {
        SetEnabled(value.AsBoolean());
    } else if (name == "Interval") {
        int interval = value.AsInteger();
        if (interval < 0)
            throw EReadError(Msg::InvalidPropertyValue);
        SetInterval(static_cast<unsigned>(interval));
    } else if (name == "OnTimer") {
        SetOnTimer(value.AsEvent<TNotifyEvent>());
    } else if (name == "Left" || name == "Top") {
        value.AsInteger();  // where the designer shows the timer's symbol; nothing at run time
    } else {
        return TComponent::ReadProperty(name, value);
    }
    return true;
}
