// Owners for what the COM DOM hands out: interface references, automation
// strings and variants, each given back exactly once, on every path.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <climits>
#include <new>
#include <utility>

#include "orvel_subtitle.h"
#include "text/wide_string.h"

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
  explicit Bstr(WideStringView text) {
    if (text.size() > UINT_MAX) throw OrvelResultError(E_INVALIDARG);
    value_ = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (value_ == nullptr) throw std::bad_alloc();
  }
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return value_; }
  BSTR Detach() { return std::exchange(value_, nullptr); }

 private:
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
