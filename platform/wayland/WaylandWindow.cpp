#include "WaylandWindow.h"

#include <algorithm>
#include <string>
#include <utility>

#include "WaylandGlobals.h"
#include "WaylandPlatform.h"
#include "WaylandSheet.h"
#include "WindowPlacement.h"

namespace platform {

WaylandWindow::WaylandWindow(WaylandPlatform* platform, const WindowOptions& options)
    : platform_(platform), options_(options) {
    const std::vector<wl::Output*> outputs = platform->Outputs();
    if (outputs.empty())
        throw Error("the Wayland display has no output to show a window on");
    wl::Output* main = outputs.front();
    const TRect place = ClientPlacement(options, {0, 0, main->Width, main->Height});
    width_ = place.Width();
    height_ = place.Height();
    pixels_.Make(width_, height_);
    wl::Globals& globals = platform->Globals();
    // Every window that is not the full-screen one is placed as a dialog: in the middle of
    // the main output (or of the full-screen window it is shown over), above the rest.
    main_ = std::make_unique<wl::Sheet>(
        globals, this, options.FullScreen ? wl::Sheet::Kind::FullScreen : wl::Sheet::Kind::Dialog,
        main, width_, height_, options.Title);
    // At the start the program has nothing to show instead: it cannot begin.
    if (main_->Starved())
        throw Error("cannot make shared memory for a window of " + std::to_string(width_) + " x " +
                    std::to_string(height_));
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
    // The new size's memory could not be had: its output is covered black meanwhile, the
    // program keeps its pixels of the old size (what it draws there is not shown), and the
    // error is its to show, over the window on that output.
    if (stale_ && main_->Starved())
        throw Error(main_->StarvedMessage() + " (" + std::to_string(width_) + " x " +
                    std::to_string(height_) + ")");
    if (stale_) {
        pixels_.Make(width_, height_);
        stale_ = false;
        firstSurface_ = true;
    }
    PixelBuffer buffer;
    buffer.Pixels = pixels_.Pixels();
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
    // Pixels of the size before a resize: the program draws all of it again at the new one.
    if (!platform_ || stale_)
        return;
    main_->Present(pixels_.Pixels(), width_, rects);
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

TPoint WaylandWindow::RealPoint(wl_surface* surface, double x, double y) const {
    if (main_ && main_->Surface() == surface) {
        const TPoint at = main_->RealPoint(x, y);
        return {at.X - main_->Picture().Left, at.Y - main_->Picture().Top};
    }
    for (const auto& cover : covers_)
        if (cover->Surface() == surface)
            return cover->RealPoint(x, y);
    return {static_cast<int>(x), static_cast<int>(y)};
}

bool WaylandWindow::OnCover(wl_surface* surface, double x, double y) const {
    if (IsCover(surface))
        return true;
    if (!main_ || main_->Surface() != surface || !main_->Spans())
        return false;
    const TPoint at = main_->RealPoint(x, y);
    return !main_->Picture().Contains(at.X, at.Y);
}

void WaylandWindow::Rearrange() {
    if (!platform_ || !options_.FullScreen)
        return;
    const std::vector<wl::Output*> outputs = platform_->Outputs();
    std::vector<TRect> seen;
    for (const wl::Output* output : outputs)
        seen.push_back(
            {output->X, output->Y, output->X + output->Width, output->Y + output->Height});
    const bool changed = outputs != outputsSeen_ || !(seen == placesSeen_);
    outputsSeen_ = outputs;
    placesSeen_ = std::move(seen);
    // The covers of outputs that went, and of the one that is now the main output.
    covers_.erase(std::remove_if(covers_.begin(), covers_.end(),
                                 [&outputs](const auto& cover) {
                                     return std::find(outputs.begin() + (outputs.empty() ? 0 : 1),
                                                      outputs.end(), cover->On()) == outputs.end();
                                 }),
                  covers_.end());
    if (changed) {
        main_->AllowFullScreenAsks();
        for (auto& cover : covers_)
            cover->AllowFullScreenAsks();
    }
    // With no output left the window waits, unseen, for one to come.
    if (outputs.empty())
        return;
    wl::Output* main = outputs.front();
    const TRect place = ClientPlacement(options_, {0, 0, main->Width, main->Height});
    if (main_->On() != main) {
        // A surface of its own on the new output, not the old one given a new role there:
        // mutter configures a surface made full screen again, but then never draws it nor
        // sends it input. Dialogs over the old one come over this one (FollowFullScreen).
        const bool sameSize = place.Width() == width_ && place.Height() == height_;
        main_ = std::make_unique<wl::Sheet>(platform_->Globals(), this, wl::Sheet::Kind::FullScreen,
                                            main, place.Width(), place.Height(), options_.Title);
        if (sameSize && !stale_ && !main_->Starved())
            main_->Present(pixels_.Pixels(), width_, {{0, 0, width_, height_}});
        if (shown_)
            main_->Map();
    } else if (place.Width() != main_->Picture().Width() ||
               place.Height() != main_->Picture().Height()) {
        // A size whose memory cannot be had is not asked for again until the size changes.
        main_->MoveTo(main, place.Width(), place.Height());
        if (shown_)
            main_->Map();
    }
    // The program hears of a new size as on any desktop, and draws all of it again.
    if (place.Width() != width_ || place.Height() != height_) {
        width_ = place.Width();
        height_ = place.Height();
        stale_ = true;
        Event event;
        event.Type = EventType::Resized;
        event.Target = this;
        event.Width = width_;
        event.Height = height_;
        platform_->Post(event);
    }
    if (main_->Spans()) {
        // Sized over every output (cage): laid out on the part over the main output, as a
        // host's window over several monitors is, and black on the rest, which covers the
        // other outputs; a cover of its own there would lie over the window.
        int left = main->X, top = main->Y;
        for (const wl::Output* output : outputs) {
            left = std::min(left, output->X);
            top = std::min(top, output->Y);
        }
        const int x = std::max(0, main_->RealLength(main->X - left));
        const int y = std::max(0, main_->RealLength(main->Y - top));
        const int width = main_->RealLength(main_->SpanWidth());
        const int height = main_->RealLength(main_->SpanHeight());
        main_->SpanLayout(std::max(width, x + width_), std::max(height, y + height_),
                          {x, y, x + width_, y + height_});
        if (!stale_ && !main_->Starved())
            main_->Present(pixels_.Pixels(), width_, {{0, 0, width_, height_}});
        covers_.clear();
        platform_->Flush();
        return;
    }
    for (size_t i = 1; i < outputs.size(); ++i) {
        wl::Output* output = outputs[i];
        const auto cover = std::find_if(covers_.begin(), covers_.end(),
                                        [output](const auto& c) { return c->On() == output; });
        if (cover == covers_.end()) {
            covers_.push_back(
                std::make_unique<wl::Sheet>(platform_->Globals(), this, wl::Sheet::Kind::Cover,
                                            output, output->Width, output->Height, options_.Title));
            if (shown_)
                covers_.back()->Map();
        } else if ((*cover)->Width() != output->Width || (*cover)->Height() != output->Height) {
            (*cover)->MoveTo(output, output->Width, output->Height);
            if (shown_)
                (*cover)->Map();
        }
    }
    platform_->Flush();
}

void WaylandWindow::FollowFullScreen() {
    if (!platform_ || !shown_ || !main_->OverParent())
        return;
    wl::Sheet* parent = platform_->FullScreenSheet();
    if (parent && main_->Parent() == parent && !main_->ParentResized(*parent))
        return;
    main_->Unmap();
    Show();
}

void WaylandWindow::NoteRearrange() {
    if (platform_)
        platform_->Rearrange();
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
