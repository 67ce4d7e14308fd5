/*
 * Keeps one terminal line showing either the listing counts or the percentage, each drawn over the
 * other from the line's start and flushed, since no newline is written. listing_shown_ tells which
 * of the two is on it, and last_percent_ at -1 makes the next Draw write whatever the figure.
 */
#include "app/cli/progress_line_gauge.h"

#include <utility>

#include "app/cli/count_text.h"

namespace dupereap::cli {

ProgressLineGauge::~ProgressLineGauge() { Clear(); }

void ProgressLineGauge::SetMaxValue(int64_t value) {
  if (value == max_) return;
  max_ = value;
  last_percent_ = -1;
  Draw();
}

void ProgressLineGauge::SetProgress(int64_t value) {
  // A value above max_ is dropped, not clamped, so a larger maximum has to be set before the
  // progress that needs it.
  if (value == progress_ || value < 0 || value > max_) return;
  progress_ = value;
  Draw();
}

void ProgressLineGauge::Draw() {
  if (!draw_) return;
  // The division truncates: 2 of 3 shows 66%. A maximum of zero shows 0%.
  const int percent = max_ > 0 ? static_cast<int>(progress_ * 100 / max_) : 0;
  // Redrawn only when the figure shown changes: one write per percent.
  if (percent == last_percent_) return;
  last_percent_ = percent;
  // The listing's longer text would show past the figure's end.
  std::fprintf(err_, "%s%3d%% (%lld/%lld)", listing_shown_ ? "\r\033[K" : "\r",
               percent, static_cast<long long>(progress_),
               static_cast<long long>(max_));
  std::fflush(err_);
  drawn_ = true;
  listing_shown_ = false;
}

void ProgressLineGauge::ShowListing(int64_t reference_files,
                                    int64_t sweep_files) {
  if (!draw_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first listing is drawn at once; one that comes 100 ms later is skipped, not queued.
  if (listing_shown_ && now - listing_drawn_at_ < kListingInterval) return;
  std::string text =
      "listing: " +
      Counted(reference_files, "reference file", "reference files") + ", " +
      Counted(sweep_files, "sweep file", "sweep files");
  if (listing_shown_ && text == listing_text_) return;
  std::fprintf(err_, "\r\033[K%s", text.c_str());
  std::fflush(err_);
  listing_text_ = std::move(text);
  listing_drawn_at_ = now;
  listing_shown_ = true;
  drawn_ = true;
  last_percent_ = -1;
}

void ProgressLineGauge::Clear() {
  if (!drawn_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  drawn_ = false;
  listing_shown_ = false;
  last_percent_ = -1;
}

}  // namespace dupereap::cli
