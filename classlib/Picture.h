// TPicture: holds the one picture of a frame, of whichever picture class its stored record
// names. Picture classes are registered by exact name; registering a name again replaces it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Graphic.h"
#include "TypInfo.h"

class TPicture : public TObject {
public:
    using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

    // Picture records name their class with at most this many characters.
    static constexpr size_t MaxClassNameLength = 63;

    static void RegisterGraphicClass(const AnsiString& className, TGraphicFactory factory);
    static void UnregisterGraphicClass(const AnsiString& className);

    TGraphic* GetGraphic() const { return graphic_.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    READONLY_PROPERTY(TGraphic*, Graphic, TPicture, GetGraphic);

    // The size the picture is expected to be drawn at, handed to each graphic before it
    // loads (TGraphic::SetDrawSize).
    void SetDrawSize(int width, int height);

    // Reads a picture record: a length byte, that many characters of class name, then the
    // picture's own stored form. A name no class is registered under leaves the picture
    // empty and the rest of the record unread.
    void ReadData(const std::vector<uint8_t>& record);

    // The property a form stream sets as "Picture.Data": the record ReadData reads.
    static const TTypeInfo& StaticTypeInfo();

    // Called after the picture has changed.
    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange)
            OnChange();
    }

    std::unique_ptr<TGraphic> graphic_;
    int drawWidth_ = 0, drawHeight_ = 0;
};
