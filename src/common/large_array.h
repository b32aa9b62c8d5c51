// Zero-filled arrays of plain values for the per-metre data of long lines.
//
// A 1000 km plan holds 20 MB. Taken from the kernel, the memory is already zero,
// so no fill pass touches it before use; marked for huge pages, it costs about
// ten page faults instead of five thousand. Small arrays come from calloc.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace binario {

// Zeroed memory of `byte` bytes; throws std::bad_alloc. Free with release_zeroed
// and the same size.
void* allocate_zeroed(size_t byte);
void release_zeroed(void* p, size_t byte) noexcept;

// Maps the whole pages of [p, p + byte), memory of this process not yet written,
// in one call, where they would otherwise fault in one by one as they are first
// written: under a virtual machine a page fault costs several times the work it
// does (the one-shot run's plan arrays, 150 pages, faulting in took a tenth of its
// samples). Only advice: pages already mapped stay as they are, and where the
// system has no such call nothing is done.
void map_pages_now(void* p, size_t byte) noexcept;

// A fixed-size array whose elements start as all-zero bytes.
template <class T>
class zeroed_array {
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied as bytes");

  public:
    zeroed_array() = default;
    explicit zeroed_array(size_t n) { allocate(n); }
    zeroed_array(const zeroed_array& o) : zeroed_array(o.n_) {
        if (n_ > 0) std::memcpy(dati_, o.dati_, n_ * sizeof(T));
    }
    zeroed_array(zeroed_array&& o) noexcept
        : dati_(std::exchange(o.dati_, nullptr)), n_(std::exchange(o.n_, 0)) {}
    zeroed_array& operator=(zeroed_array o) noexcept {
        std::swap(dati_, o.dati_);
        std::swap(n_, o.n_);
        return *this;
    }
    ~zeroed_array() { release(); }

    // Replaces the contents with n zeroed elements.
    void reset(size_t n) {
        release();
        allocate(n);
    }
    void clear() noexcept { release(); }

    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T* data() { return dati_; }
    const T* data() const { return dati_; }
    T& operator[](size_t i) { return dati_[i]; }
    const T& operator[](size_t i) const { return dati_[i]; }
    T* begin() { return dati_; }
    T* end() { return dati_ + n_; }
    const T* begin() const { return dati_; }
    const T* end() const { return dati_ + n_; }

  private:
    void allocate(size_t n) {
        if (n == 0) return;
        dati_ = static_cast<T*>(allocate_zeroed(n * sizeof(T)));
        n_ = n;
    }
    void release() noexcept {
        if (dati_ != nullptr) release_zeroed(dati_, n_ * sizeof(T));
        dati_ = nullptr;
        n_ = 0;
    }

    T* dati_ = nullptr;
    size_t n_ = 0;
};

}  // namespace binario
