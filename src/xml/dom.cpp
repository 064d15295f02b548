// The seam's own forms of its optional operations, which a backend may replace.
#include "xml/dom.h"

#include <string>

namespace orvel::xml {
namespace {

// Each child made in the tree as it is asked for.
class TreeChildWriter final : public DomChildWriter {
 public:
  TreeChildWriter(DomDocument& document, DomNode& parent, WideStringView text, const DomName& name)
      : document_(document),
        parent_(parent),
        text_(text),
        ascii_name_(name.ascii != nullptr ? name.ascii : ""),
        utf16_name_(name.utf16),
        plain_name_(name.ascii != nullptr) {}

  DomNode* Next() override {
    const DomName name = plain_name_ ? DomName{ascii_name_.c_str(), {}} : DomName{nullptr, utf16_name_};
    element_ = document_.AppendTextAndElement(parent_, text_, name);
    return element_.get();
  }
  HRESULT Finish() override { return S_OK; }

 private:
  DomDocument& document_;
  DomNode& parent_;
  const WideString text_;
  const std::string ascii_name_;
  const WideString utf16_name_;
  const bool plain_name_;
  DomNodePtr element_;
};

}  // namespace

DomChildWriterPtr DomDocument::CreateChildWriter(DomNode& parent, WideStringView text, const DomName& name) {
  return std::make_unique<TreeChildWriter>(*this, parent, text, name);
}

}  // namespace orvel::xml
