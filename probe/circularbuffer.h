#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

/// A ring of the newest `capacity` values of T, read oldest first.
/// Not thread-safe: the audio manager writes it from one thread at a time and reads it
/// from the GUI thread only while no stream writes it.
template <typename T>
class CircularBuffer
{
public:
    explicit CircularBuffer(unsigned capacity)
        : capacity(capacity)
    {
        data.reserve(capacity);
    }

    /// Once full, overwrites the oldest value in place, so a value type that keeps its
    /// storage on assignment (vectors, maps) allocates nothing more.
    void push(const T& value)
    {
        if (capacity == 0)
            return;
        if (data.size() < capacity) {
            data.push_back(value);
            return;
        }
        data[head] = value;
        head = (head + 1) % capacity;
    }

    unsigned size() const { return static_cast<unsigned>(data.size()); }
    unsigned getCapacity() const { return capacity; }

    /// The offset-th oldest value; offset must be below size().
    const T& at(unsigned offset) const { return data[(offset + head) % capacity]; }

    /// The count values from the offset-th oldest on, oldest first.
    std::vector<T> get(unsigned count, unsigned offset) const
    {
        checkRange(count, offset);
        std::vector<T> values;
        values.reserve(count);
        for (unsigned j = 0; j < count; ++j)
            values.push_back(at(offset + j));
        return values;
    }

    void clear()
    {
        data.clear();
        head = 0;
    }

private:
    void checkRange(unsigned count, unsigned offset) const
    {
        if (count > data.size())
            throw std::runtime_error("Number of values requested are more than the buffer has");
        // Summed in 64 bits so that a huge offset cannot wrap around into range.
        if (std::uint64_t(count) + offset > data.size())
            throw std::runtime_error("Offset causes out of bounds access");
    }

    unsigned capacity;
    std::vector<T> data;
    unsigned head = 0;
};
