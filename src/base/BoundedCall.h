// A call that may block for as long as a file system does not answer (a removable volume that
// stalls, a stick pulled out mid-write, a user-space file system that hangs), made on a thread of its
// own so that the caller waits no longer than it chooses. A call that does not answer in time is
// left to finish, or not, on its thread; its result is then nobody's.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace clipora {

// Runs `work` and keeps its result, or the exception it threw, for another thread to take.
template <typename Result>
std::pair<std::optional<Result>, std::exception_ptr> RunKeepingFailure(const std::function<Result()>& work)
{
    try {
        return {std::optional<Result>(work()), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

// `work`'s result, or nothing when it has not answered within `limit`. An exception that `work`
// throws in time is thrown here.
template <typename Result>
std::optional<Result> CallWithin(std::chrono::milliseconds limit, std::function<Result()> work)
{
    struct Answer {
        std::mutex Lock;
        std::condition_variable Ready;
        std::optional<Result> Value;
        std::exception_ptr Failure;
        bool Done = false;
    };
    const auto answer = std::make_shared<Answer>();
    std::thread([answer, work = std::move(work)] {
        auto [value, failure] = RunKeepingFailure(work);
        const std::lock_guard<std::mutex> lock(answer->Lock);
        answer->Value = std::move(value);
        answer->Failure = failure;
        answer->Done = true;
        answer->Ready.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(answer->Lock);
    if (!answer->Ready.wait_for(lock, limit, [&] { return answer->Done; }))
        return std::nullopt;
    if (answer->Failure)
        std::rethrow_exception(answer->Failure);
    return std::move(answer->Value);
}

}  // namespace clipora
