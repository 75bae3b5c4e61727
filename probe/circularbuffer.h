#pragma once

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

/// A ring of the newest `capacity` values of T, read oldest first.
/// Every slot is made when the ring is made, as a copy of `blank`: a value type that keeps
/// its storage on assignment (a sample array made with room for a batch) is then pushed
/// without allocating, from the first value on. clear() forgets the values and keeps the
/// slots.
/// Not thread-safe: the audio manager writes it from one thread at a time and reads it
/// from the GUI thread only while no stream writes it.
template <typename T>
class CircularBuffer
{
public:
    explicit CircularBuffer(unsigned capacity, const T& blank = T())
        : capacity(capacity)
        , data(capacity, blank)
    {
    }

    /// Copied into the slot of the oldest value once full (assigned, so its storage stays).
    void push(const T& value)
    {
        if (T* slot = nextSlot())
            *slot = value;
    }
    /// Moved into the slot: the slot's old storage goes, the value's comes (a map's nodes).
    void push(T&& value)
    {
        if (T* slot = nextSlot())
            *slot = std::move(value);
    }

    unsigned size() const { return count; }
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

    /// The slot the next push overwrites once the ring is full, else null: its value may be
    /// taken apart (a map's nodes reused) before the push replaces it.
    T* oldestIfFull() { return capacity != 0 && count == capacity ? &data[head] : nullptr; }

    void clear()
    {
        count = 0;
        head = 0;
    }

private:
    T* nextSlot()
    {
        if (capacity == 0)
            return nullptr;
        if (count < capacity)
            return &data[count++];
        T* slot = &data[head];
        head = (head + 1) % capacity;
        return slot;
    }

    void checkRange(unsigned wanted, unsigned offset) const
    {
        if (wanted > count)
            throw std::runtime_error("Number of values requested are more than the buffer has");
        // Summed in 64 bits so that a huge offset cannot wrap around into range.
        if (std::uint64_t(wanted) + offset > count)
            throw std::runtime_error("Offset causes out of bounds access");
    }

    unsigned capacity;
    std::vector<T> data;
    unsigned count = 0;
    /// The oldest value once full; 0 while filling.
    unsigned head = 0;
};
