// How far a running stage or transfer has come and how long it still needs, as the text that
// follows a progress line: " (43%, 1:20 left)".
#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace clipora {

// The longest time left an estimate gives, 99:59:59. Beyond it the rate so far says nothing a
// person could plan by (a stage that has barely begun, a share too small to measure), and a time
// computed from a tiny share can pass any integer.
inline constexpr std::int64_t MaxSecondsLeft = 100 * 3600 - 1;

class ProgressEstimate {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The stage's time counts from the construction; `clock` is read there and at each Update.
    explicit ProgressEstimate(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // A new stage begins now and nothing is known yet of its share.
    void Restart();

    // The share of the stage done by now, 0 to 1; values outside are taken as the nearer end,
    // and a value that is not a number as 0.
    void Update(double share);

    // The last share given, rounded down to a percent and kept to 0..99: a stage that is still
    // running never reads as done. Nothing before the first Update.
    std::optional<int> Percent() const;

    // The time still needed at the rate so far, in whole seconds rounded up. Nothing before the
    // stage has run two seconds (the rate is not worth showing yet), while nothing is done, or when
    // the time passes MaxSecondsLeft.
    std::optional<std::int64_t> SecondsLeft() const;

    // " (43%, 1:20 left)", or " (43%)" while SecondsLeft gives nothing; empty before the first
    // Update.
    QString Suffix() const;

private:
    Clock Now;
    std::chrono::steady_clock::time_point Started;
    std::chrono::steady_clock::time_point LastUpdate;
    std::optional<double> Share;
};

// "m:ss" below one hour ("0:07", "1:20", "59:59"), "h:mm:ss" from one hour up ("1:00:00").
QString TimeLeftText(std::int64_t seconds);

// FFmpeg's progress line ("Converting video format 1024kb", or the audio line) with the share of
// `durationSeconds` that FFmpeg's "time=" says is done, and the time left after it:
// "Converting video format 1024kb (43%, 1:20 left)". The line comes back unchanged, and
// `estimate` untouched, when the duration is not known (not above 0). A chunk without a readable
// time (nothing in `doneSeconds`) leaves `estimate` as it was, and shows 0% at the stage's start.
QString LineWithProgress(const QString& line, double durationSeconds, std::optional<double> doneSeconds,
                         ProgressEstimate& estimate);

// MEncoder's flash value ("(43%)", "( 5%)", as FlashProgressValue gives it) with the time left
// inside its parentheses once there is one: "(43%, 1:20 left)". The percent it shows is the share
// given to `estimate`. A value that is not a percent in parentheses comes back unchanged and
// leaves `estimate` untouched.
QString FlashValueWithTimeLeft(const QString& value, ProgressEstimate& estimate);

}  // namespace clipora
