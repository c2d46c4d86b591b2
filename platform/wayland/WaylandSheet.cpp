#include "WaylandSheet.h"

#include <wayland-client.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>

#include "Platform.h"

#include "WaylandGlobals.h"
#include "WaylandLayerShell.h"
#include "WaylandScale.h"
#include "WaylandWindow.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

extern char* program_invocation_short_name;

namespace platform::wl {

namespace {

// Beyond this many parts the damage of one commit becomes their bounding box.
constexpr size_t MostDamageParts = 32;

// How often a full-screen toplevel asks again for full screen when a configure comes without
// it, between two changes of the outputs.
constexpr int MostFullScreenAsks = 3;

const zwlr_layer_surface_v1_listener layerListener = {&Sheet::Configure, &Sheet::Closed};
const xdg_surface_listener xdgListener = {&Sheet::XdgConfigure};
const xdg_toplevel_listener toplevelListener = {&Sheet::ToplevelConfigure, &Sheet::ToplevelClose,
                                                nullptr, nullptr};
const wp_fractional_scale_v1_listener fractionalListener = {&Sheet::PreferredScale};

}  // namespace

Sheet::Sheet(Globals& globals, WaylandWindow* owner, Kind kind, Output* output, int width,
             int height, const std::string& title)
    : globals_(&globals),
      owner_(owner),
      kind_(kind),
      output_(output),
      width_(width),
      height_(height),
      title_(title),
      picture_{0, 0, width, height} {
    surface_ = wl_compositor_create_surface(globals.Compositor);
    wl_surface_set_user_data(surface_, owner);
    if (globals.Viewporter)
        viewport_ = wp_viewporter_get_viewport(globals.Viewporter, surface_);
    try {
        buffers_ = MakeBuffers(width, height);
    } catch (...) {
        if (viewport_)
            wp_viewport_destroy(viewport_);
        wl_surface_destroy(surface_);
        throw;
    }
    if (globals.FractionalScale && viewport_) {
        fractional_ =
            wp_fractional_scale_manager_v1_get_fractional_scale(globals.FractionalScale, surface_);
        wp_fractional_scale_v1_add_listener(fractional_, &fractionalListener, this);
    }
}

Sheet::~Sheet() {
    Unmap();
    if (fractional_)
        wp_fractional_scale_v1_destroy(fractional_);
    if (viewport_)
        wp_viewport_destroy(viewport_);
    wl_surface_destroy(surface_);
}

int Sheet::Scale() const {
    return output_->Scale;
}

int Sheet::Scale120() const {
    if (scale120_ > 0)
        return scale120_;
    // Without the fractional-scale protocol wl_output rounds a scale of 1.5 up to 2: the
    // output's real and logical widths (xdg-output) tell the true one.
    if (viewport_ && output_->LogicalWidth > 0 && output_->Width > 0)
        return (output_->Width * 120 + output_->LogicalWidth / 2) / output_->LogicalWidth;
    return Scale() * 120;
}

int Sheet::LogicalX(int real) const {
    if (logicalWidth_ > 0)
        return real * logicalWidth_ / width_;
    return viewport_ ? LogicalLength(real, Scale120()) : real / Scale();
}

int Sheet::LogicalY(int real) const {
    if (logicalHeight_ > 0)
        return real * logicalHeight_ / height_;
    return viewport_ ? LogicalLength(real, Scale120()) : real / Scale();
}

TPoint Sheet::RealPoint(double x, double y) const {
    if (viewport_ && logicalWidth_ > 0 && logicalHeight_ > 0)
        return {RealCoordinate(x, width_, logicalWidth_),
                RealCoordinate(y, height_, logicalHeight_)};
    return {static_cast<int>(x * Scale()), static_cast<int>(y * Scale())};
}

// With a viewport the buffer is the real pixels, shown at the logical size given as its
// destination, whatever the scale; without one, at a whole scale the buffer's pixels divide
// by.
void Sheet::ShowAt(int logicalWidth, int logicalHeight) {
    logicalWidth_ = logicalWidth;
    logicalHeight_ = logicalHeight;
    if (viewport_)
        wp_viewport_set_destination(viewport_, logicalWidth, logicalHeight);
}

void Sheet::Map() {
    if (layer_ || xdg_ || subsurface_)
        return;
    wl_surface_set_buffer_scale(surface_, viewport_ ? 1 : Scale());
    // A dialog's size is its own; a full-screen surface's is the output's, which the
    // compositor gives.
    const int width = kind_ == Kind::Dialog ? LogicalX(width_) : 0;
    const int height = kind_ == Kind::Dialog ? LogicalY(height_) : 0;
    if (kind_ == Kind::Dialog)
        ShowAt(width, height);
    if (globals_->LayerShell) {
        layer_ = zwlr_layer_shell_v1_get_layer_surface(
            globals_->LayerShell, surface_, output_->Proxy, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
            program_invocation_short_name);
        if (kind_ == Kind::Dialog) {
            // No anchor: the compositor centres it.
            zwlr_layer_surface_v1_set_size(layer_, static_cast<uint32_t>(width),
                                           static_cast<uint32_t>(height));
        } else {
            zwlr_layer_surface_v1_set_anchor(
                layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                            ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
            // Over panels and docks too, which keep no room from it.
            zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
        }
        // The program's own surfaces take the keys; the covers have no use for them.
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, kind_ == Kind::Cover ? 0 : 1);
        zwlr_layer_surface_v1_add_listener(layer_, &layerListener, this);
    } else {
        xdg_ = xdg_wm_base_get_xdg_surface(globals_->WmBase, surface_);
        xdg_surface_add_listener(xdg_, &xdgListener, this);
        toplevel_ = xdg_surface_get_toplevel(xdg_);
        xdg_toplevel_add_listener(toplevel_, &toplevelListener, this);
        xdg_toplevel_set_app_id(toplevel_, program_invocation_short_name);
        xdg_toplevel_set_title(toplevel_, title_.c_str());
        if (kind_ == Kind::Dialog) {
            xdg_toplevel_set_min_size(toplevel_, width, height);
            xdg_toplevel_set_max_size(toplevel_, width, height);
        } else {
            xdg_toplevel_set_fullscreen(toplevel_, output_->Proxy);
            AllowFullScreenAsks();
        }
    }
    // Without a buffer: the compositor answers with a configure, and then the picture goes up.
    wl_surface_commit(surface_);
    DamageAll();
}

void Sheet::MapAbove(Sheet& parent, int x, int y) {
    if (layer_ || xdg_ || subsurface_)
        return;
    // In the parent's units, which it is shown at.
    wl_surface_set_buffer_scale(surface_, viewport_ ? 1 : Scale());
    ShowAt(parent.LogicalX(width_), parent.LogicalY(height_));
    parent_ = &parent;
    parentWidth_ = parent.width_;
    parentHeight_ = parent.height_;
    subsurface_ =
        wl_subcompositor_get_subsurface(globals_->Subcompositor, surface_, parent.surface_);
    wl_subsurface_set_position(subsurface_, parent.LogicalX(x), parent.LogicalY(y));
    wl_subsurface_place_above(subsurface_, parent.surface_);
    // Its pictures go up as it commits them, not only with the parent's next frame, which
    // may be a while in coming.
    wl_subsurface_set_desync(subsurface_);
    // A subsurface needs no configure: a picture it was given before goes up at once, else
    // the first one it is given.
    configured_ = true;
    DamageAll();
    if (source_)
        Commit();
    // Its place and its order among the parent's surfaces are the parent's state, which a
    // commit of the parent applies; the parent's own picture is not touched.
    wl_surface_commit(parent.surface_);
}

void Sheet::AllowFullScreenAsks() {
    fullScreenAsks_ = MostFullScreenAsks;
}

void Sheet::DamageAll() {
    // All of it, whatever each buffer held before.
    const std::vector<TRect> all{{0, 0, width_, height_}};
    buffers_->Changed(all);
    damage_ = all;
}

bool Sheet::MoveTo(Output* output, int width, int height) {
    // The memory first, while the surface still shows what it showed.
    std::unique_ptr<BufferPair> fresh;
    if (width != width_ || height != height_ || !(picture_ == TRect{0, 0, width, height}) ||
        starved_)
        fresh = MakeBuffers(width, height);
    Unmap();
    output_ = output;
    spanWidth_ = 0;
    spanHeight_ = 0;
    if (!fresh)
        return true;
    width_ = width;
    height_ = height;
    picture_ = {0, 0, width, height};
    // Buffers the compositor still holds may go: it keeps what it has shown, and they are
    // not written again.
    buffers_ = std::move(fresh);
    // The picture it was given is of the old size; black until the next one.
    source_ = nullptr;
    pitch_ = width;
    return !starved_;
}

std::unique_ptr<BufferPair> Sheet::MakeBuffers(int width, int height) {
    try {
        auto buffers =
            std::make_unique<BufferPair>(globals_->Shm, width, height, [this] { Commit(); });
        starved_ = false;
        return buffers;
    } catch (const platform::Error& error) {
        // Without a viewport to stretch it over the surface, a black pixel is no cover.
        if (!viewport_ || kind_ == Kind::Dialog)
            throw;
        // The surface still covers its output, black, from a small square the viewport
        // stretches over it: an output is never left showing the desktop while the saver
        // runs. Not one pixel: a software renderer's fixed-point scale (pixman's) would leave
        // the far edges of a large output uncovered.
        starved_ = true;
        starvedMessage_ = error.what();
        constexpr int Square = 64;
        return std::make_unique<BufferPair>(globals_->Shm, Square, Square, [this] { Commit(); });
    }
}

int Sheet::RealLength(int logical) const {
    return viewport_ ? (logical * Scale120() + 60) / 120 : logical * Scale();
}

void Sheet::SpanLayout(int width, int height, const TRect& picture) {
    if (width == width_ && height == height_ && picture == picture_)
        return;
    auto fresh = MakeBuffers(width, height);
    width_ = width;
    height_ = height;
    picture_ = picture;
    buffers_ = std::move(fresh);
    buffers_->SetPicture(starved_ ? TRect{} : picture);
    DamageAll();
    Commit();
}

void Sheet::Unmap() {
    if (toplevel_)
        xdg_toplevel_destroy(toplevel_);
    if (xdg_)
        xdg_surface_destroy(xdg_);
    if (layer_)
        zwlr_layer_surface_v1_destroy(layer_);
    // Unmapped at once, without a commit of the parent.
    if (subsurface_)
        wl_subsurface_destroy(subsurface_);
    const bool mapped = toplevel_ || layer_ || subsurface_;
    toplevel_ = nullptr;
    xdg_ = nullptr;
    layer_ = nullptr;
    subsurface_ = nullptr;
    configured_ = false;
    logicalWidth_ = 0;
    logicalHeight_ = 0;
    if (mapped) {
        wl_surface_attach(surface_, nullptr, 0, 0);
        wl_surface_commit(surface_);
    }
}

void Sheet::Present(const uint32_t* source, int pitch, const std::vector<TRect>& parts) {
    // Black it stays: the program hears why when it asks for its surface at this size.
    if (starved_)
        return;
    source_ = source;
    pitch_ = pitch;
    // In the picture's place in the surface, which holds the picture whole; the parts come
    // clipped to the picture.
    std::vector<TRect> rects;
    for (const TRect& part : parts)
        rects.push_back(part.Offset(picture_.Left, picture_.Top));
    buffers_->Changed(rects);
    damage_.insert(damage_.end(), rects.begin(), rects.end());
    if (damage_.size() > MostDamageParts) {
        TRect box;
        for (const TRect& part : damage_)
            box = box.Union(part);
        damage_.assign(1, box);
    }
    Commit();
}

void Sheet::SetTitle(const std::string& title) {
    title_ = title;
    if (toplevel_)
        xdg_toplevel_set_title(toplevel_, title_.c_str());
}

// A present goes up at once when a buffer is free, else with the compositor's next release.
// It never waits for a frame callback: the compositor sends one only when it repaints the
// surface and may hold it back for as long as it sees no reason to, and a present held for it
// would leave the screen showing an older picture until then.
void Sheet::Commit() {
    if (!configured_ || damage_.empty())
        return;
    ShmBuffer* buffer = buffers_->Fresh(source_, pitch_);
    if (!buffer)
        return;  // both held: the next release commits
    wl_surface_attach(surface_, buffer->Raw(), 0, 0);
    for (const TRect& part : damage_)
        Damage(part);
    damage_.clear();
    wl_surface_commit(surface_);
    buffer->NoteAttached();
}

// kwin 5.27 takes each changed part of a surface shown at a fractional scale to the buffer's
// pixels rounding the part's place and its size each on its own, so a part whose edges fall
// between two pixels can reach a pixel past the buffer's bottom or right edge, and kwin then
// shows nothing new of that part until the whole surface changes: at 1.5 the readout kept the
// old place until the next picture. Through a viewport the parts go in the surface's own units
// instead, widened to units that fall on whole pixels and kept inside the surface, which leave
// a compositor nothing to round.
void Sheet::Damage(const TRect& part) {
    if (!viewport_ || logicalWidth_ <= 0 || logicalHeight_ <= 0) {
        wl_surface_damage_buffer(surface_, part.Left, part.Top, part.Width(), part.Height());
        return;
    }
    const TRect logical = {
        OuterUnit(part.Left, width_, logicalWidth_, false),
        OuterUnit(part.Top, height_, logicalHeight_, false),
        OuterUnit(part.Right, width_, logicalWidth_, true),
        OuterUnit(part.Bottom, height_, logicalHeight_, true),
    };
    wl_surface_damage(surface_, logical.Left, logical.Top, logical.Width(), logical.Height());
}

// The surface unit at or before the pixel edge `real` (at or past it when `after`) of a buffer
// `realSize` pixels long shown over `logicalSize` units, moved out to one that falls on a whole
// pixel: those are the multiples of `logicalSize` / gcd(`realSize`, `logicalSize`), every
// second unit at 1.5 and every one at a whole scale.
int Sheet::OuterUnit(int real, int realSize, int logicalSize, bool after) {
    const long long step = logicalSize / std::gcd(realSize, logicalSize);
    const long long unit = after ? (1LL * real * logicalSize + realSize - 1) / realSize
                                 : 1LL * real * logicalSize / realSize;
    const long long snapped = after ? (unit + step - 1) / step * step : unit / step * step;
    return static_cast<int>(std::clamp<long long>(snapped, 0, logicalSize));
}

void Sheet::Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width,
                      uint32_t height) {
    auto* self = static_cast<Sheet*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    self->configured_ = true;
    self->NoteSize(static_cast<int>(width), static_cast<int>(height));
    self->Commit();
}

void Sheet::Closed(void* data, zwlr_layer_surface_v1*) {
    auto* self = static_cast<Sheet*>(data);
    if (self->kind_ == Kind::Dialog) {
        self->owner_->NoteClosed();
        return;
    }
    // A surface that covers an output is closed when the output stops showing (sway
    // disables it so): the window moves off it.
    self->output_->Closed = true;
    self->Unmap();
    self->owner_->NoteRearrange();
}

void Sheet::NoteSize(int width, int height) {
    // A size the compositor gives a surface over a whole output is the output's mode seen
    // through its scale; a new one means the mode or the scale changed.
    if (kind_ == Kind::Dialog || width <= 0 || height <= 0 ||
        (width == logicalWidth_ && height == logicalHeight_))
        return;
    // More than the output, by more than rounding: the compositor places it over others too.
    // Without xdg-output's logical size, the real one bounds it (no scale is below 1).
    const int outputWidth = output_->LogicalWidth > 0 ? output_->LogicalWidth : output_->Width;
    const int outputHeight = output_->LogicalHeight > 0 ? output_->LogicalHeight : output_->Height;
    const bool spans =
        kind_ == Kind::FullScreen && (width > outputWidth + 1 || height > outputHeight + 1);
    spanWidth_ = spans ? width : 0;
    spanHeight_ = spans ? height : 0;
    ShowAt(width, height);
    owner_->NoteRearrange();
}

void Sheet::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale120) {
    auto* self = static_cast<Sheet*>(data);
    self->scale120_ = static_cast<int>(scale120);
    // A dialog on its own keeps its real size: its logical size follows the scale.
    if (self->kind_ != Kind::Dialog || !self->layer_)
        return;
    self->logicalWidth_ = 0;
    self->logicalHeight_ = 0;
    const int width = self->LogicalX(self->width_);
    const int height = self->LogicalY(self->height_);
    self->ShowAt(width, height);
    zwlr_layer_surface_v1_set_size(self->layer_, static_cast<uint32_t>(width),
                                   static_cast<uint32_t>(height));
    wl_surface_commit(self->surface_);
}

void Sheet::XdgConfigure(void* data, xdg_surface* xdg, uint32_t serial) {
    auto* self = static_cast<Sheet*>(data);
    xdg_surface_ack_configure(xdg, serial);
    self->configured_ = true;
    self->Commit();
}

void Sheet::ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height,
                              wl_array* states) {
    auto* self = static_cast<Sheet*>(data);
    bool fullScreen = false;
    const auto* state = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof *state; ++i)
        fullScreen = fullScreen || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
    if (!fullScreen)
        self->AskFullScreenAgain();
    self->NoteSize(width, height);
}

// weston takes full screen from the toplevels on the outputs that stay when another output
// goes (a configure without the state): the output would show its desktop, the window a
// plain one on it. A compositor that will not give full screen at all is asked a few times
// only, not after every configure it answers with.
void Sheet::AskFullScreenAgain() {
    // The output's own state: one that went has no proxy, and its surfaces move (Rearrange).
    if (kind_ == Kind::Dialog || !toplevel_ || !output_->Proxy || fullScreenAsks_ <= 0)
        return;
    --fullScreenAsks_;
    xdg_toplevel_set_fullscreen(toplevel_, output_->Proxy);
}

void Sheet::ToplevelClose(void* data, xdg_toplevel*) {
    static_cast<Sheet*>(data)->owner_->NoteClosed();
}

}  // namespace platform::wl
