// A list of rectangles that holds its first few in place. Regions are built, copied and
// dropped on every drawing call, and nearly all of them hold a handful of rectangles, so
// those never touch the heap. A longer list moves to the heap and keeps that room while it
// lives; clearing it keeps the room too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>

#include "Geometry.h"

class TRectList {
public:
    // As many as a window's invalid region keeps before it becomes its bounding box
    // (TWinControl), and more than the clip of a window with a few child windows needs.
    static constexpr size_t InPlace = 16;

    TRectList() = default;
    TRectList(const TRectList& other) { Assign(other); }
    TRectList(TRectList&& other) noexcept { Take(other); }
    TRectList& operator=(const TRectList& other) {
        if (this != &other)
            Assign(other);
        return *this;
    }
    TRectList& operator=(TRectList&& other) noexcept {
        if (this != &other)
            Take(other);
        return *this;
    }

    const TRect* begin() const { return data_; }
    const TRect* end() const { return data_ + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const TRect& operator[](size_t index) const { return data_[index]; }
    friend bool operator==(const TRectList& a, const TRectList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

    void push_back(const TRect& rect) {
        if (size_ == capacity_)
            Reserve(2 * capacity_);
        data_[size_++] = rect;
    }
    void clear() { size_ = 0; }

private:
    void Reserve(size_t capacity) {
        if (capacity <= capacity_)
            return;
        std::unique_ptr<TRect[]> grown(new TRect[capacity]);
        std::copy(begin(), end(), grown.get());
        heap_ = std::move(grown);
        data_ = heap_.get();
        capacity_ = capacity;
    }
    void Assign(const TRectList& other) {
        size_ = 0;
        Reserve(other.size_);
        std::copy(other.begin(), other.end(), data_);
        size_ = other.size_;
    }
    // Takes the heap room of `other` when it has some, else copies its rectangles.
    void Take(TRectList& other) {
        if (other.heap_) {
            heap_ = std::move(other.heap_);
            data_ = heap_.get();
            capacity_ = other.capacity_;
            size_ = other.size_;
            other.data_ = other.inPlace_;
            other.capacity_ = InPlace;
        } else {
            Assign(other);
        }
        other.size_ = 0;
    }

    TRect inPlace_[InPlace];
    std::unique_ptr<TRect[]> heap_;
    TRect* data_ = inPlace_;
    size_t size_ = 0;
    size_t capacity_ = InPlace;
};
