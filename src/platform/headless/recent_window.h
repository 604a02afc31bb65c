// The most recent items of a stream that goes on for as long as the program
// runs: at most `capacity` of them are kept, the oldest dropped as new ones
// come, so what is kept never grows with time. A capacity of 0 keeps nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

namespace platform::headless {

template <class T>
class RecentWindow {
public:
    explicit RecentWindow(std::size_t capacity = 0) : capacity_(capacity) {}

    void push_back(T item) {
        ++total_;
        if (capacity_ == 0) return;
        if (items_.size() == capacity_) items_.pop_front();
        items_.push_back(std::move(item));
    }

    std::size_t capacity() const { return capacity_; }
    std::uint64_t total() const { return total_; }   // items ever pushed, kept or not
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const T& operator[](std::size_t i) const { return items_[i]; }
    const T& back() const { return items_.back(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::size_t capacity_;
    std::uint64_t total_ = 0;
    std::deque<T> items_;
};

}  // namespace platform::headless
