// TPaintBox: a windowless control that paints no background; whatever OnPaint draws on its
// canvas lies over the controls beneath it.
#pragma once

#include "GraphicControl.h"

class TPaintBox : public TGraphicControl {
public:
    explicit __fastcall TPaintBox(TComponent* AOwner);

    TNotifyEvent OnPaint;

    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& ClassTypeInfo() const override { return StaticTypeInfo(); }

protected:
    void Paint() override;
};
