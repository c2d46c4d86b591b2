#include "WaylandWindow.h"

#include <algorithm>
#include <utility>

#include "WaylandGlobals.h"
#include "WaylandPlatform.h"
#include "WaylandSheet.h"
#include "WindowPlacement.h"

namespace platform {

WaylandWindow::WaylandWindow(WaylandPlatform* platform, const WindowOptions& options)
    : platform_(platform), options_(options) {
    const std::vector<wl::Output*> outputs = platform->Outputs();
    wl::Output* main = outputs.front();
    const TRect place = ClientPlacement(options, {0, 0, main->Width, main->Height});
    width_ = place.Width();
    height_ = place.Height();
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    wl::Globals& globals = platform->Globals();
    // Every window that is not the full-screen one is placed as a dialog: in the middle of
    // the main output (or of the full-screen window it is shown over), above the rest.
    main_ = std::make_unique<wl::Sheet>(
        globals, this, options.FullScreen ? wl::Sheet::Kind::FullScreen : wl::Sheet::Kind::Dialog,
        main, width_, height_, options.Title);
    if (options.FullScreen)
        for (size_t i = 1; i < outputs.size(); ++i)
            covers_.push_back(std::make_unique<wl::Sheet>(globals, this, wl::Sheet::Kind::Cover,
                                                          outputs[i], outputs[i]->Width,
                                                          outputs[i]->Height, options.Title));
}

WaylandWindow::~WaylandWindow() {
    if (platform_)
        platform_->Unregister(this);
    Detach();
}

void WaylandWindow::Detach() {
    covers_.clear();
    main_.reset();
    if (platform_)
        platform_->Flush();
    platform_ = nullptr;
}

PixelBuffer WaylandWindow::Surface() {
    if (!platform_)
        return {};
    PixelBuffer buffer;
    buffer.Pixels = pixels_.data();
    buffer.Width = width_;
    buffer.Height = height_;
    buffer.Pitch = width_;
    // Fresh memory, and the compositor is shown all of it at the first commit.
    buffer.Blank = std::exchange(firstSurface_, false);
    return buffer;
}

void WaylandWindow::Show() {
    if (!platform_)
        return;
    shown_ = true;
    // A dialog over the full-screen window becomes part of its surface: as a surface of its
    // own it could end up under it (sway stacks overlay surfaces as it likes), where nobody
    // could see or dismiss it.
    wl::Sheet* parent = options_.FullScreen ? nullptr : platform_->FullScreenSheet();
    if (parent && platform_->Globals().Subcompositor) {
        const TRect place = ClientPlacement(options_, {0, 0, parent->Width(), parent->Height()});
        main_->MapAbove(*parent, place.Left, place.Top);
    } else {
        main_->Map();
    }
    for (auto& cover : covers_)
        cover->Map();
    platform_->Flush();
}

void WaylandWindow::Hide() {
    if (!platform_)
        return;
    shown_ = false;
    main_->Unmap();
    for (auto& cover : covers_)
        cover->Unmap();
    platform_->Flush();
}

void WaylandWindow::Present(const std::vector<TRect>& rects) {
    if (!platform_)
        return;
    main_->Present(pixels_.data(), width_, rects);
    platform_->Flush();
}

void WaylandWindow::SetCursor(Cursor cursor) {
    cursor_ = cursor;
    if (platform_)
        platform_->NoteCursor(this);
}

void WaylandWindow::SetTitle(const std::string& utf8) {
    options_.Title = utf8;
    if (main_)
        main_->SetTitle(utf8);
}

// Core Wayland has no window icons: the compositor takes the icon of the desktop entry the
// app id names.
void WaylandWindow::SetIcon(const std::vector<uint32_t>&, int, int) {}

bool WaylandWindow::Owns(wl_surface* surface) const {
    return (main_ && main_->Surface() == surface) || IsCover(surface);
}

wl::Sheet* WaylandWindow::ShownFullScreen() const {
    return shown_ && options_.FullScreen ? main_.get() : nullptr;
}

bool WaylandWindow::ShownOverFullScreen() const {
    return shown_ && main_ && main_->OverParent();
}

bool WaylandWindow::IsCover(wl_surface* surface) const {
    return std::any_of(covers_.begin(), covers_.end(),
                       [surface](const auto& cover) { return cover->Surface() == surface; });
}

int WaylandWindow::ScaleOf(wl_surface* surface) const {
    if (main_ && main_->Surface() == surface)
        return main_->Scale();
    for (const auto& cover : covers_)
        if (cover->Surface() == surface)
            return cover->Scale();
    return 1;
}

void WaylandWindow::NoteOutputAdded(wl::Output* output) {
    if (!platform_ || !options_.FullScreen)
        return;
    covers_.push_back(std::make_unique<wl::Sheet>(platform_->Globals(), this,
                                                  wl::Sheet::Kind::Cover, output, output->Width,
                                                  output->Height, options_.Title));
    if (shown_) {
        covers_.back()->Map();
        platform_->Flush();
    }
}

void WaylandWindow::NoteOutputGone(wl::Output* output) {
    covers_.erase(std::remove_if(covers_.begin(), covers_.end(),
                                 [output](const auto& cover) { return cover->On() == output; }),
                  covers_.end());
}

void WaylandWindow::NoteClosed() {
    if (!platform_)
        return;
    Event event;
    event.Type = EventType::CloseRequest;
    event.Target = this;
    platform_->Post(event);
}

}  // namespace platform
