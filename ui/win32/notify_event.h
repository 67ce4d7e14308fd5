// Objects and event properties of the control layer, as over Qt: an event
// property holds a handler method together with the object it belongs to,
// as the form's handlers are wired: it can be emptied, switched to another
// handler of the same object and compared.
#pragma once

namespace dupereap::vcl {

// Root of every form and control, so that handlers of any form fit one event
// property type.
class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyMethod = void (TObject::*)(TObject* sender);

// A handler method and its object; both empty means no handler.
struct TNotifyEvent {
  TObject* object = nullptr;
  TNotifyMethod method = nullptr;

  // The event of `object`'s method `handler`.
  template <class T>
  static TNotifyEvent Of(T* object, void (T::*handler)(TObject*)) {
    return {object, static_cast<TNotifyMethod>(handler)};
  }

  bool Assigned() const { return object != nullptr && method != nullptr; }
  // Calls the handler, if any, with `sender`.
  void operator()(TObject* sender) const {
    if (Assigned()) (object->*method)(sender);
  }
  bool operator==(const TNotifyEvent&) const = default;
};

}  // namespace dupereap::vcl
