/*
 * Judges screenshots by counting or sampling exact pixel colors, and polls sway until those
 * judgements hold. WaitForSaver takes a fresh look at the main output on each poll, applies
 * ShowsTheStatusLine, and turns to the cover only when that passes. A failed look is an empty
 * optional, which Crop turns into filler pixels and Describe into words. The caller's
 * StatusLineRule decides both the wait and the wording of its failure, so the two agree.
 */
#include "OutputLooks.h"

#include <sstream>

#include "Deadline.h"

namespace e2e {

std::vector<uint32_t> Crop(const std::optional<testsupport::Shot>& shot, const Area& area) {
    constexpr uint32_t NoColor = 0xFFFFFFFF;
    // The filler has as many pixels as the area asked for, so a caller comparing vectors sees
    // differing colors and not a differing length.
    if (!shot || area.X + area.Width > shot->Width || area.Y + area.Height > shot->Height)
        return std::vector<uint32_t>(static_cast<size_t>(area.Width) * area.Height, NoColor);
    return Crop(shot->Pixels, shot->Width, area);
}

ScreenReader OnOutput(const testsupport::Sway& sway, const std::string& output) {
    // The compositor is held by reference and must outlive the returned reader; the output's name
    // is copied into it.
    return [&sway, output](const Area& area) { return Crop(Look(sway, output), area); };
}

bool ShowsTheStatusLine(const testsupport::Shot& shot, const StatusLineRule& rule) {
    if ((rule.Width && shot.Width != rule.Width) || (rule.Height && shot.Height != rule.Height))
        return false;
    // Nothing is counted outside the shot: an output smaller than where the rule looks does
    // not show the status line.
    auto inside = [&shot](const Area& area) {
        return area.X >= 0 && area.Y >= 0 && area.X + area.Width <= shot.Width &&
               area.Y + area.Height <= shot.Height;
    };
    if (!rule.BottomRows) {
        const Area place = StatusLineOn(shot.Width, shot.Height);
        return inside(place) &&
               shot.Count(Silver, place.X, place.Y, place.Width, place.Height) >= rule.AtLeast;
    }
    const int top = shot.Height - rule.BottomRows;
    const int across = rule.Across ? rule.Across : shot.Width;
    // On a 1280 x 720 shot with BottomRows 40 and Across 480, top is 680 and left is 400, so
    // columns 400 to 879 are counted.
    const int left = (shot.Width - across) / 2;
    // A shot of 20 rows with BottomRows 40 gives top -20 and is turned down here, before any pixel
    // is counted.
    if (!inside({left, top, across, rule.BottomRows}))
        return false;
    if (shot.Count(Silver, left, top, across, rule.BottomRows) < rule.AtLeast)
        return false;
    // The right strip takes whatever width remains, so an odd column left over by the halving
    // above is still checked.
    return !rule.NoneBeside || (shot.Count(Silver, 0, top, left, rule.BottomRows) == 0 &&
                                shot.Count(Silver, left + across, top, shot.Width - left - across,
                                           rule.BottomRows) == 0);
}

bool AllBlack(const testsupport::Shot& shot) {
    return shot.Count(0x000000, 0, 0, shot.Width, shot.Height) == shot.Width * shot.Height;
}

bool ShowsTheCrosshairLinesAt(const testsupport::Shot& shot, int x, int y) {
    constexpr int Top = 100, Bottom = 700, Left = 20, Right = 960;
    // Right and Bottom are themselves read, so the shot needs at least 961 columns and 701 rows.
    if (x < 0 || y < 0 || x >= shot.Width || y >= shot.Height || Right >= shot.Width ||
        Bottom >= shot.Height)
        return false;
    return shot.At(x, Top) == CrossOnBlack && shot.At(x, Bottom) == CrossOnBlack &&
           shot.At(Right, y) == CrossOnBlack && shot.At(Left, y) == CrossOnBlack;
}

std::string Describe(const std::optional<testsupport::Shot>& shot, const StatusLineRule& rule) {
    if (!shot)
        return "no picture";
    std::ostringstream text;
    text << shot->Width << "x" << shot->Height;
    if (ShowsTheStatusLine(*shot, rule))
        text << (rule.NoneBeside ? ", the status line centred at the bottom"
                                 : ", the status line at the bottom");
    else if (AllBlack(*shot))
        text << ", all black";
    else
        text << (rule.NoneBeside ? ", neither the saver laid out for it nor black"
                                 : ", neither the saver nor black");
    return text.str();
}

::testing::AssertionResult WaitForSaver(const testsupport::Sway& sway, const std::string& main,
                                        const std::string& cover, const StatusLineRule& rule,
                                        int deadlineMs, int pollMs) {
    // These outlive the polling lambda so that the failure message describes the last looks taken.
    // onCover may date from an earlier poll if the main output has since stopped passing, so it is
    // reported only when the last onMain passes.
    std::optional<testsupport::Shot> onMain, onCover;
    const bool up = testsupport::WaitUntil(
        [&] {
            onMain = Look(sway, main);
            if (!onMain || !ShowsTheStatusLine(*onMain, rule))
                return false;
            if (cover.empty())
                return true;
            onCover = Look(sway, cover);
            return onCover && AllBlack(*onCover);
        },
        deadlineMs, pollMs);
    if (up)
        return ::testing::AssertionSuccess();
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "the saver is not up: " << main << " shows " << Describe(onMain, rule);
    // The cover is looked at once the main output shows the saver.
    if (!cover.empty() && onMain && ShowsTheStatusLine(*onMain, rule))
        failure << ", " << cover << " shows " << Describe(onCover, rule);
    return failure;
}

}  // namespace e2e
