#pragma once

#include <algorithm>
#include <vector>

namespace velnor::engine {

// The last `capacity` readings of one figure, oldest first. Appending to a full buffer drops the
// oldest value; storage is reserved once, so appending never allocates.
template <typename T>
class SampleBuffer {
public:
    static constexpr int kDefaultCapacity = 60;

    explicit SampleBuffer(int capacity = kDefaultCapacity) : capacity_(std::max(1, capacity)) {
        values_.reserve(static_cast<size_t>(capacity_));
    }

    void append(const T& value) {
        if (static_cast<int>(values_.size()) >= capacity_)
            values_.erase(values_.begin());
        values_.push_back(value);
    }

    const std::vector<T>& values() const { return values_; }
    int capacity() const { return capacity_; }
    bool isEmpty() const { return values_.empty(); }
    int size() const { return static_cast<int>(values_.size()); }
    const T& last() const { return values_.back(); }
    void clear() { values_.clear(); }

    bool operator==(const SampleBuffer&) const = default;

private:
    int capacity_;
    std::vector<T> values_;
};

}  // namespace velnor::engine
