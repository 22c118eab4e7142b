// VQ::Array<T> and VQ::ArrayFB<T, N>: a growable array of plain values, and the same
// array with N elements of storage inside the object.
//
// Class tree (single inheritance):
//   Container<T>          empty, not polymorphic
//   RandomContainer<T>    empty, not polymorphic
//   Array<T>              buffer, capacity, size; every growth rule
//   ArrayFB<T, N>         + fixedBuffer[N]; only says where buffers come from
//
// Array does all the work; the places a buffer comes from and goes back to are virtual
// operations, so ArrayFB overrides four small functions and inherits everything else. Buffers come
// from VQ::MemoryManager; so do the objects themselves when made with new.
//
// Invariants (checked in debug builds after every change):
//   size <= capacity.
//   A buffer that is not dynamic is the inline storage, and then capacity == N.
//   "Inline" is buffer == fixedBuffer, a pointer comparison; it is never stored.
//   A plain Array has a null buffer exactly at capacity 0.
//   Elements [0, size) are meaningful; the rest of the buffer is never read.
//
// Allocation failure arrives as VQ::OutOfMemoryException. Reallocate absorbs it when
// the current buffer already holds the request (a shrink keeps the old buffer) and
// otherwise lets it pass with the array unchanged. Releasing memory never throws.
//
// Elements are copied by assignment and never destroyed, so T must be trivially
// copyable and trivially destructible (the hash set stores entry pointers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "containers/ContainerAssert.hpp"
#include "host/VQRoot.hpp"

namespace VQ {

template <class T>
class Container {
protected:
  Container() noexcept = default;
  ~Container() = default;
};

template <class T>
class RandomContainer : public Container<T> {
protected:
  RandomContainer() noexcept = default;
  ~RandomContainer() = default;
};

template <class T>
class Array : public RandomContainer<T> {
  static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                "Array assigns elements into raw storage and never destroys them");

public:
  Array() noexcept : buffer(nullptr), capacity(0), size(0) {}
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  static void* operator new(std::size_t bytes) {
    return MemoryManager::Allocate(bytes, MemoryManager::ThrowOnFailure, true);
  }
  static void operator delete(void* block) noexcept { MemoryManager::Free(block); }

  // Moves the elements into a buffer of max(n, size, GetFixedBufferCapacity())
  // elements. A request below the size is clamped to it, as in SetCapacity, in every
  // build: a smaller buffer could not take the elements in use.
  virtual void Reallocate(std::uint32_t n) {
    std::uint32_t target = n < size ? size : n;
    const std::uint32_t fixedCapacity = GetFixedBufferCapacity();
    if (target < fixedCapacity) target = fixedCapacity;
    if (target == capacity) return;

    T* newBuffer = nullptr;
    if (target != 0) {
      try {
        newBuffer = AllocateBuffer(target, buffer);
      } catch (const OutOfMemoryException&) {
        // The old buffer still serves a request it covers (a shrink).
        if (capacity >= n) return;
        throw;
      }
      for (std::uint32_t i = 0; i < size; ++i) newBuffer[i] = buffer[i];
    }
    FreeBuffer(buffer);
    buffer = newBuffer;
    capacity = target;
    VQ_CONTAINER_ASSERT(InvariantsHold());
  }

protected:
  virtual std::uint32_t GetFixedBufferCapacity() const noexcept { return 0; }

  virtual T* AllocateBuffer(std::uint32_t elements, T* /*current*/) {
    // NOLINTNEXTLINE(bugprone-sizeof-expression): T is a pointer in the bucket table
    return static_cast<T*>(MemoryManager::Allocate(std::size_t{elements} * sizeof(T),
                                                   MemoryManager::ThrowOnFailure, true));
  }

  virtual void FreeBuffer(T* block) noexcept { MemoryManager::Free(block); }

  virtual bool IsDynamicBuffer(const T* /*block*/) const noexcept { return true; }

public:
  // The array owns its buffer; the base level frees whatever buffer still holds, so a
  // derived level must give back its own kind of buffer and null it first.
  virtual ~Array() {
    Array::FreeBuffer(buffer);
    buffer = nullptr;
    capacity = 0;
    size = 0;
  }

  void SetCapacity(std::uint32_t n) {
    const std::uint32_t target = n < size ? size : n;
    if (target != capacity) Reallocate(target);
  }

  // New elements are value-initialised (null for pointers). A growth that fails leaves
  // size and the elements as they were.
  void SetSize(std::uint32_t n) {
    if (n < size) {
      size = n;
      if (n <= capacity / 4) AdaptCapacity(n);
    } else if (n > size) {
      if (n > capacity) AdaptCapacity(n);
      for (std::uint32_t i = size; i < n; ++i) buffer[i] = T();
      size = n;
    }
    VQ_CONTAINER_ASSERT(InvariantsHold());
  }

  // Grows to max(n, 2 * size) when n does not fit; shrinks to that when n has fallen to a
  // quarter of the capacity or less.
  void AdaptCapacity(std::uint32_t n) {
    if (n > capacity || n <= capacity / 4) {
      const std::uint32_t doubled = static_cast<std::uint32_t>(2u * size);
      Reallocate(n > doubled ? n : doubled);
    }
  }

  void Fill(const T& value) {
    for (std::uint32_t i = 0; i < size; ++i) buffer[i] = value;
  }

  T& operator[](std::uint32_t i) noexcept {
    VQ_CONTAINER_ASSERT(i < size);
    return buffer[i];
  }
  const T& operator[](std::uint32_t i) const noexcept {
    VQ_CONTAINER_ASSERT(i < size);
    return buffer[i];
  }

  std::uint32_t GetSize() const noexcept { return size; }
  std::uint32_t GetCapacity() const noexcept { return capacity; }
  const T* GetData() const noexcept { return buffer; }

protected:
  Array(T* inlineBuffer, std::uint32_t inlineCapacity) noexcept
      : buffer(inlineBuffer), capacity(inlineCapacity), size(0) {}

  T* buffer;
  std::uint32_t capacity;
  std::uint32_t size;

private:
  bool InvariantsHold() const noexcept {
    if (size > capacity) return false;
    if (!IsDynamicBuffer(buffer)) return capacity == GetFixedBufferCapacity();
    return (buffer == nullptr) == (capacity == 0);
  }
};

template <class T, std::uint32_t N>
class ArrayFB : public Array<T> {
  static_assert(N >= 1, "an ArrayFB holds at least one element inline");

public:
  ArrayFB() noexcept : Array<T>(fixedBuffer, N) {}

  ~ArrayFB() override {
    ArrayFB::FreeBuffer(this->buffer);
    this->buffer = nullptr;
    this->capacity = 0;
    this->size = 0;
  }

  bool IsInline() const noexcept { return this->buffer == fixedBuffer; }

protected:
  std::uint32_t GetFixedBufferCapacity() const noexcept override { return N; }

  // Only a move away from a dynamic buffer can land inline: an inline array is always
  // at capacity N, and Reallocate never asks for less than N.
  T* AllocateBuffer(std::uint32_t elements, T* current) override {
    if (IsDynamicBuffer(current) && elements <= N) return fixedBuffer;
    return Array<T>::AllocateBuffer(elements, current);
  }

  void FreeBuffer(T* block) noexcept override {
    if (IsDynamicBuffer(block)) MemoryManager::Free(block);
  }

  bool IsDynamicBuffer(const T* block) const noexcept override { return block != fixedBuffer; }

private:
  T fixedBuffer[N];  // not initialised: read only below size
};

}  // namespace VQ
