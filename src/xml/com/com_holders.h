// Owners for what the COM DOM hands out: interface references, automation
// strings and variants, each given back exactly once, on every path.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "orvel_subtitle.h"
#include "text/wide_string.h"
#include "xml/dom.h"

namespace orvel::xml::com {

template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
    }
    return *this;
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For an out argument: gives up the current reference first.
  Interface** Receive() {
    Reset();
    return &pointer_;
  }
  void Reset() {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }
  // Takes a reference of its own to `pointer`.
  static ComPtr Share(Interface* pointer) {
    ComPtr shared;
    shared.pointer_ = pointer;
    if (pointer != nullptr) pointer->AddRef();
    return shared;
  }
  // `iid` names `Other`: the platform headers give these interfaces no __uuidof.
  template <typename Other>
  HRESULT As(const IID& iid, ComPtr<Other>* other) const {
    if (pointer_ == nullptr) return E_POINTER;
    return pointer_->QueryInterface(iid, reinterpret_cast<void**>(other->Receive()));
  }

 private:
  Interface* pointer_ = nullptr;
};

// An automation string made from UTF-16 text.
class Bstr {
 public:
  explicit Bstr(WideStringView text) : value_(Allocate(text.data(), text.size())) {}
  // An element or attribute name, widened from its ASCII bytes where it has them.
  explicit Bstr(const DomName& name) {
    if (name.ascii == nullptr) {
      value_ = Allocate(name.utf16.data(), name.utf16.size());
      return;
    }
    const std::size_t length = std::strlen(name.ascii);
    value_ = Allocate(nullptr, length);
    std::copy(name.ascii, name.ascii + length, value_);
  }
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return value_; }
  BSTR Detach() { return std::exchange(value_, nullptr); }

 private:
  // Without a text, `length` units left for the caller to fill.
  static BSTR Allocate(const OLECHAR* text, std::size_t length) {
    if (length > UINT_MAX) throw OrvelResultError(E_INVALIDARG);
    const BSTR value = SysAllocStringLen(text, static_cast<UINT>(length));
    if (value == nullptr) throw std::bad_alloc();
    return value;
  }

  BSTR value_ = nullptr;
};

class Variant {
 public:
  Variant() { VariantInit(&value_); }
  // A string variant holding a copy of `text`.
  explicit Variant(WideStringView text) : Variant() {
    value_.bstrVal = Bstr(text).Detach();
    value_.vt = VT_BSTR;
  }
  // A 16-bit integer variant.
  explicit Variant(short number) : Variant() {
    value_.vt = VT_I2;
    value_.iVal = number;
  }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  const VARIANT& get() const { return value_; }
  VARIANT* Receive() {
    VariantClear(&value_);
    return &value_;
  }

 private:
  VARIANT value_;
};

}  // namespace orvel::xml::com
