// The objects of a simulated path element, top first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

class QORBaseUnknown;

namespace qorsim {

// Most path elements hold one or two objects (an object, or a root and its
// child): they sit in the chain itself, and only a longer chain takes a block
// of its own. Reads and writes as the vector it replaces (iterators are
// pointers, contiguous, invalidated by growth).
class PathChain {
 public:
  using value_type = QORBaseUnknown*;
  using size_type = std::size_t;
  using reference = value_type&;
  using const_reference = const value_type&;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  PathChain() = default;
  PathChain(const PathChain& other) { assign(other.begin(), other.end()); }
  PathChain& operator=(const PathChain& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  PathChain& operator=(const std::vector<value_type>& objects) {
    assign(objects.data(), objects.data() + objects.size());
    return *this;
  }
  ~PathChain() {
    if (OnHeap()) delete[] m_many;
  }

  size_type size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  value_type* data() { return OnHeap() ? m_many : m_two; }
  const value_type* data() const { return OnHeap() ? m_many : m_two; }
  iterator begin() { return data(); }
  iterator end() { return data() + m_size; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + m_size; }
  reference operator[](size_type i) { return data()[i]; }
  const_reference operator[](size_type i) const { return data()[i]; }
  reference front() { return data()[0]; }
  reference back() { return data()[m_size - 1]; }
  const_reference front() const { return data()[0]; }
  const_reference back() const { return data()[m_size - 1]; }

  void reserve(size_type n) {
    if (n <= m_capacity) return;
    if (n > kMaxSize) throw std::bad_alloc();
    // Doubling, as a vector grows: a chain built one object at a time moves
    // a logarithmic number of times.
    size_type capacity = 2 * static_cast<size_type>(m_capacity);
    if (capacity < n) capacity = n;
    if (capacity > kMaxSize) capacity = kMaxSize;
    auto* block = new value_type[capacity];
    const value_type* from = data();
    for (size_type i = 0; i < m_size; ++i) block[i] = from[i];
    if (OnHeap()) delete[] m_many;
    m_many = block;
    m_capacity = static_cast<std::uint32_t>(capacity);
  }
  void push_back(value_type object) {
    if (m_size == m_capacity) reserve(static_cast<size_type>(m_size) + 1);
    data()[m_size++] = object;
  }
  void pop_back() { --m_size; }
  iterator insert(const_iterator at, value_type object) {
    const auto i = static_cast<size_type>(at - begin());
    if (m_size == m_capacity) reserve(static_cast<size_type>(m_size) + 1);
    value_type* p = data();
    for (size_type j = m_size; j > i; --j) p[j] = p[j - 1];
    p[i] = object;
    ++m_size;
    return p + i;
  }
  iterator erase(const_iterator at) {
    const auto i = static_cast<size_type>(at - begin());
    value_type* p = data();
    for (size_type j = i + 1; j < m_size; ++j) p[j - 1] = p[j];
    --m_size;
    return p + i;
  }
  // New places hold null.
  void resize(size_type n) {
    reserve(n);
    value_type* p = data();
    for (size_type i = m_size; i < n; ++i) p[i] = nullptr;
    m_size = static_cast<std::uint32_t>(n);
  }
  void clear() { m_size = 0; }
  void assign(const_iterator first, const_iterator last) {
    const auto n = static_cast<size_type>(last - first);
    if (n > m_capacity) {
      if (n > kMaxSize) throw std::bad_alloc();
      // The old storage goes only after the copy: the range may lie in it.
      auto* block = new value_type[n];
      for (size_type i = 0; i < n; ++i) block[i] = first[i];
      if (OnHeap()) delete[] m_many;
      m_many = block;
      m_capacity = static_cast<std::uint32_t>(n);
    } else {
      value_type* p = data();
      for (size_type i = 0; i < n; ++i) p[i] = first[i];
    }
    m_size = static_cast<std::uint32_t>(n);
  }

 private:
  static constexpr size_type kMaxSize = UINT32_MAX;
  static constexpr std::uint32_t kInPlace = 2;

  bool OnHeap() const { return m_capacity > kInPlace; }

  union {
    value_type m_two[kInPlace] = {nullptr, nullptr};  // a chain that never grew past two
    value_type* m_many;                               // the block of a chain that did
  };
  std::uint32_t m_size = 0;
  std::uint32_t m_capacity = kInPlace;
};

}  // namespace qorsim
