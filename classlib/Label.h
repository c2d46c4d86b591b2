// TLabel: lines of text on an opaque background, left-aligned, breaking only at line
// breaks. With AutoSize (the default) setting the caption resizes the label at once: the
// width of the widest line, and one line height per line; a final line break adds no line.
#pragma once

#include <string>
#include <vector>

#include "GraphicControl.h"

class TLabel : public TGraphicControl {
public:
    explicit __fastcall TLabel(TComponent* AOwner);

    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    PROPERTY(bool, AutoSize, TLabel, GetAutoSize, SetAutoSize);

    static const TTypeInfo& StaticTypeInfo();
    const TTypeInfo& ClassTypeInfo() const override { return StaticTypeInfo(); }
    void Loaded() override;

protected:
    void Paint() override;
    void Changed() override;

private:
    void LayOut();
    void AdjustBounds();
    // Lines break only at line breaks: a stream that asks for word wrapping is refused.
    void SetWordWrap(bool wordWrap);

    bool autoSize_ = true;
    bool transparent_ = false;
    bool showAccelChar_ = true;
    std::vector<std::u32string> lines_;  // the caption decoded, one entry a line
    int textWidth_ = 0;
};
