#pragma once

#include <cstddef>
#include <vector>

#include "vantorix_sdk/export.h"
#include "vantorix_sdk/records.h"

namespace vantorix_sdk {

// Receives what a producer publishes. The item lives only during UpdateData: copy what you keep.
template <typename T>
class IObserver {
 public:
  IObserver() = default;
  IObserver(const IObserver&) = default;
  virtual ~IObserver() = 0;
  IObserver& operator=(const IObserver&) = default;

  virtual void UpdateData(T* data) = 0;
};

template <typename T>
IObserver<T>::~IObserver() {}

// The four published types are instantiated once, inside the library.
extern template class VANTORIX_SDK_API IObserver<ImageData>;
extern template class VANTORIX_SDK_API IObserver<HistogramData>;
extern template class VANTORIX_SDK_API IObserver<CameraData>;
extern template class VANTORIX_SDK_API IObserver<CalibrationData>;

// A producer's observer list: attach order, each observer at most once, observers not owned.
// No lock of its own; owners that change the list from several threads guard it.
template <typename T>
class Observable {
 public:
  Observable() : _observers(new std::vector<IObserver<T>*>()), _lastData(nullptr) {}
  virtual ~Observable() { delete _observers; }
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  virtual void AttachObserver(IObserver<T>* observer) {
    for (IObserver<T>* attached : *_observers)
      if (attached == observer) return;
    _observers->push_back(observer);
  }

  virtual void DetachObserver(IObserver<T>* observer) {
    for (std::size_t i = _observers->size(); i > 0; --i) {
      if ((*_observers)[i - 1] == observer) {
        _observers->erase(_observers->begin() + static_cast<std::ptrdiff_t>(i - 1));
        return;
      }
    }
  }

  virtual void ClearObservers() { _observers->clear(); }

  // Points at the last published item, which belongs to its producer: valid only during the
  // notification that published it.
  virtual T* GetLastData() const { return _lastData; }

  // Number of observers attached.
  std::size_t size() const { return _observers->size(); }

  // Calls every observer in attach order on the caller's thread. The length is read again before
  // each call, so a list changed from inside a notification is never read past its end.
  void NotifyObservers(T* data) {
    _lastData = data;
    for (std::size_t i = 0; i < _observers->size(); ++i) (*_observers)[i]->UpdateData(data);
  }

 private:
  std::vector<IObserver<T>*>* _observers;
  T* _lastData;
};

}  // namespace vantorix_sdk
