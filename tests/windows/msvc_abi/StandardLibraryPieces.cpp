// The compiled part of a C++ standard library that the simulated host and
// the test programs reach, for the build with the host compiler's ABI: the
// headers are mingw's libstdc++, whose compiled part (libstdc++.a) is built
// for mingw's ABI and cannot be linked here. Each piece below is one that
// the link asks for, written against the declarations in those headers and
// kept as plain as it can be; the host's toolchain has all of them in its
// own C++ runtime (msvcp140.dll and vcruntime140.dll).
//
// Nothing here changes a header: the classes are the headers' own, and only
// their out-of-line members are defined.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <unordered_map>

// --- std::string --------------------------------------------------------------
// The headers declare basic_string<char> an extern template, whose members
// the compiled library instantiates; this does the same from the headers'
// definitions. Every binary that links it has its own copy, which is sound:
// the class has no static data, and all share the universal CRT's heap.
template class std::__cxx11::basic_string<char>;

namespace std {

// --- The exception classes ---------------------------------------------------
exception::~exception() noexcept {}
const char* exception::what() const noexcept { return "std::exception"; }

bad_alloc::~bad_alloc() noexcept {}
const char* bad_alloc::what() const noexcept { return "std::bad_alloc"; }
bad_array_new_length::~bad_array_new_length() noexcept {}
const char* bad_array_new_length::what() const noexcept { return "std::bad_array_new_length"; }

bad_function_call::~bad_function_call() noexcept {}
const char* bad_function_call::what() const noexcept { return "bad_function_call"; }

// The message of the logic errors: a private copy of the text on the CRT's
// heap (the compiled library shares a reference-counted string instead; a
// copy needs no count and gives the same what()).
namespace {
const char* CopyText(const char* text, std::size_t size) {
  char* copy = static_cast<char*>(std::malloc(size + 1));
  if (copy == nullptr) std::abort();
  std::memcpy(copy, text, size);
  copy[size] = '\0';
  return copy;
}
}  // namespace

__cow_string::__cow_string() : _M_p(CopyText("", 0)) {}
__cow_string::__cow_string(const std::string& text) : _M_p(CopyText(text.data(), text.size())) {}
__cow_string::__cow_string(const char* text, std::size_t size) : _M_p(CopyText(text, size)) {}
__cow_string::__cow_string(const __cow_string& other) noexcept
    : _M_p(CopyText(other._M_p, std::strlen(other._M_p))) {}
__cow_string& __cow_string::operator=(const __cow_string& other) noexcept {
  if (this != &other) {
    const char* copy = CopyText(other._M_p, std::strlen(other._M_p));
    std::free(const_cast<char*>(_M_p));
    _M_p = copy;
  }
  return *this;
}
__cow_string::~__cow_string() { std::free(const_cast<char*>(_M_p)); }
__cow_string::__cow_string(__cow_string&& other) noexcept : _M_p(other._M_p) {
  other._M_p = CopyText("", 0);
}
__cow_string& __cow_string::operator=(__cow_string&& other) noexcept {
  std::swap(_M_p, other._M_p);
  return *this;
}

logic_error::logic_error(const string& message) : _M_msg(message) {}
logic_error::logic_error(const char* message) : _M_msg(message, std::strlen(message)) {}
logic_error::logic_error(const logic_error&) noexcept = default;
logic_error& logic_error::operator=(const logic_error&) noexcept = default;
logic_error::logic_error(logic_error&&) noexcept = default;
logic_error& logic_error::operator=(logic_error&&) noexcept = default;
logic_error::~logic_error() noexcept {}
const char* logic_error::what() const noexcept { return _M_msg._M_p; }

invalid_argument::invalid_argument(const string& message) : logic_error(message) {}
invalid_argument::invalid_argument(const char* message) : logic_error(message) {}
invalid_argument::~invalid_argument() noexcept {}
length_error::length_error(const string& message) : logic_error(message) {}
length_error::length_error(const char* message) : logic_error(message) {}
length_error::~length_error() noexcept {}
out_of_range::out_of_range(const string& message) : logic_error(message) {}
out_of_range::out_of_range(const char* message) : logic_error(message) {}
out_of_range::~out_of_range() noexcept {}

// --- What the headers call to raise --------------------------------------------
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_function_call() { throw bad_function_call(); }
void __throw_logic_error(const char* message) { throw logic_error(message); }
void __throw_invalid_argument(const char* message) { throw invalid_argument(message); }
void __throw_length_error(const char* message) { throw length_error(message); }
void __throw_out_of_range(const char* message) { throw out_of_range(message); }
// The headers' formats use only %s, %zu and %lu, which the CRT's formatting
// reads alike.
void __throw_out_of_range_fmt(const char* format, ...) {
  char message[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  throw out_of_range(message);
}

// --- Hashing and the hash tables' sizes -------------------------------------------
// std::hash of strings: 64-bit FNV-1a, started from the seed. Any sound hash
// serves: nothing of the host or the tests depends on the order in which a
// hash table is walked.
size_t _Hash_bytes(const void* bytes, size_t size, size_t seed) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  size_t hash = 14695981039346656037ull ^ seed;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  return hash;
}

namespace __detail {

// The smallest prime no smaller than n, and the element count that makes the
// table grow next (the compiled library reads both from a table of primes).
// Conversions to an integer round down here: the values are not negative.
size_t _Prime_rehash_policy::_M_next_bkt(size_t n) const {
  // An empty table starts with the single bucket and grows on the first
  // insertion.
  if (n == 0) return 1;
  size_t prime = n < 2 ? 2 : n;
  for (;; ++prime) {
    bool isPrime = true;
    for (size_t d = 2; d * d <= prime && isPrime; ++d) isPrime = prime % d != 0;
    if (isPrime) break;
  }
  _M_next_resize = static_cast<size_t>(prime * double(_M_max_load_factor));
  return prime;
}

// Whether inserting `inserted` elements into `elements` over `buckets`
// buckets needs more buckets, and how many: at least twice as many.
pair<bool, size_t> _Prime_rehash_policy::_M_need_rehash(size_t buckets, size_t elements,
                                                        size_t inserted) const {
  if (elements + inserted <= _M_next_resize) return {false, 0};
  const size_t wanted = elements + inserted;
  const double minimum =
      double(_M_next_resize == 0 && wanted < 11 ? 11 : wanted) / double(_M_max_load_factor);
  if (minimum >= double(buckets)) {
    const size_t atLeast = static_cast<size_t>(minimum) + 1;
    return {true, _M_next_bkt(atLeast > buckets * _S_growth_factor ? atLeast
                                                                   : buckets * _S_growth_factor)};
  }
  _M_next_resize = static_cast<size_t>(buckets * double(_M_max_load_factor));
  return {false, 0};
}

}  // namespace __detail

const nothrow_t nothrow{};

// --- Type identity ------------------------------------------------------------------
// The compiler of this ABI makes each type's descriptor itself: its vftable,
// a spare word, then the decorated name; two descriptors of one type in two
// binaries are equal by that name. (The headers' inline members read the
// spare word as their name pointer and are not used; the shared pointer's
// deleter lookup names this one.)
namespace {
const char* DecoratedName(const type_info* type) {
  return reinterpret_cast<const char*>(type) + 2 * sizeof(void*);
}
}  // namespace

bool type_info::operator==(const type_info& other) const noexcept {
  return this == &other || std::strcmp(DecoratedName(this), DecoratedName(&other)) == 0;
}

}  // namespace std

// The headers' threading layer reads this variable of mingw's runtime to
// learn whether the process may have threads (then reference counts, as
// those of std::shared_ptr, are updated atomically). It may.
extern "C" int _CRT_MT = 1;
