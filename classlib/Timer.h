// TTimer: calls OnTimer on the UI thread every Interval milliseconds while enabled.
// Ticks are low-priority messages of the application's loop and never pile up.
#pragma once

#include <cstdint>

#include "Component.h"
#include "Events.h"
#include "Property.h"
#include "TypInfo.h"

class TTimer : public TComponent {
public:
    explicit __fastcall TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    unsigned GetInterval() const { return interval_; }
    void SetInterval(unsigned interval);
    TNotifyEvent GetOnTimer() const { return onTimer_; }
    void SetOnTimer(TNotifyEvent handler);

    PROPERTY(bool, Enabled, TTimer, GetEnabled, SetEnabled);
    PROPERTY(unsigned, Interval, TTimer, GetInterval, SetInterval);
    PROPERTY(TNotifyEvent, OnTimer, TTimer, GetOnTimer, SetOnTimer);

    // For the message loop.
    bool IsActive() const { return enabled_ && interval_ > 0 && onTimer_ != nullptr; }
    uint64_t NextDue() const { return nextDue_; }
    void Schedule(uint64_t now) { nextDue_ = now + interval_; }
    void Tick();

    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& ClassTypeInfo() const override { return StaticTypeInfo(); }

private:
    void Restart();

    bool enabled_ = true;
    unsigned interval_ = 1000;
    TNotifyEvent onTimer_;
    uint64_t nextDue_ = 0;
};
