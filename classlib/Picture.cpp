/*
 * Keeps a registry of picture factories by class name and uses it to turn a stored record into a
 * live graphic. ReadData looks up the name, builds and loads the graphic, then installs it through
 * SetGraphic, which routes the graphic's change notices to the picture's own. A class must
 * therefore be registered before a record naming it is read.
 */
#include "Picture.h"

#include <utility>

#include "Exception.h"
#include "MemoryReader.h"

namespace {

// Created on first call, so registrations made during static initialization work in whatever order
// the source files are initialized.
std::vector<std::pair<AnsiString, TPicture::TGraphicFactory>>& GraphicClasses() {
    static std::vector<std::pair<AnsiString, TPicture::TGraphicFactory>> classes;
    return classes;
}

const TPicture::TGraphicFactory* FindGraphicClass(const AnsiString& className) {
    auto& classes = GraphicClasses();
    for (auto entry = classes.rbegin(); entry != classes.rend(); ++entry)
        if (entry->first == className)
            return &entry->second;
    return nullptr;
}

}  // namespace

void TPicture::RegisterGraphicClass(const AnsiString& className, TGraphicFactory factory) {
    UnregisterGraphicClass(className);
    GraphicClasses().emplace_back(className, std::move(factory));
}

void TPicture::UnregisterGraphicClass(const AnsiString& className) {
    auto& classes = GraphicClasses();
    for (auto entry = classes.rbegin(); entry != classes.rend(); ++entry)
        if (entry->first == className) {
            // A reverse iterator's base() lies one element further on. For the last of three
            // entries it is the end, while std::next(entry).base() is index 2, the entry itself.
            classes.erase(std::next(entry).base());
            return;
        }
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    if (graphic_)
        graphic_->OnChange = [this] { Changed(); };
    Changed();
}

void TPicture::SetDrawSize(int width, int height) {
    drawWidth_ = width;
    drawHeight_ = height;
    if (graphic_)
        graphic_->SetDrawSize(width, height);
}

void TPicture::ReadData(const std::vector<uint8_t>& record) {
    TMemoryReader stream(record.data(), record.size());
    size_t length = stream.ReadByte();
    if (length > MaxClassNameLength)
        throw EReadError(Msg::InvalidImage);
    const uint8_t* name = stream.Take(length);
    const TGraphicFactory* factory = FindGraphicClass(AnsiString(name, name + length));
    if (!factory) {
        SetGraphic(nullptr);
        return;
    }
    // Held locally until loaded: if ReadData throws, the previous graphic stays in place and no
    // change is announced.
    std::unique_ptr<TGraphic> graphic = (*factory)();
    graphic->SetDrawSize(drawWidth_, drawHeight_);
    graphic->ReadData(stream);
    SetGraphic(std::move(graphic));
}

const TTypeInfo& TPicture::StaticTypeInfo() {
    static constexpr TPropInfo properties[] = {
        {"Data", tkBinary, Setter<&TPicture::ReadData>},
    };
    static constexpr TTypeInfo type(properties, nullptr);
    return type;
}
